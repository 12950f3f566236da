#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "OrvaneUI/Layout/ChatBubbleShape.h"
#include "OrvaneUI/Layout/FlexStack.h"
#include "OrvaneUI/Layout/ResizableView.h"
#include "OrvaneUI/Layout/Responsive.h"
#include "OrvaneUI/Layout/SplitView.h"
#include "OrvaneUI/Layout/TrailingSidebar.h"

namespace {

using namespace orvane::ui;
using Rows = std::vector<std::vector<int>>;

constexpr qreal kNaN = std::numeric_limits<qreal>::quiet_NaN();
constexpr qreal kInfinity = std::numeric_limits<qreal>::infinity();

TEST(ResponsiveRule, ClassifiesWidthsAtTheBorders) {
    const ResponsiveRule standard;
    EXPECT_EQ(standard, (ResponsiveRule{500, 1200}));
    struct Case {
        ResponsiveRule rule;
        qreal width;
        std::optional<UISizeClass> expected;
    };
    const auto compact = UISizeClass::compact;
    const auto regular = UISizeClass::regular;
    const Case cases[] = {
        {standard, 0, compact},        {standard, 499, compact},    {standard, 499.5, compact},
        {standard, 500, regular},      {standard, 800, regular},    {standard, 1199, regular},
        {standard, 1200, regular},     {standard, 3000, regular},   {standard, -1, regular},
        {standard, kNaN, regular},     {standard, kInfinity, regular},
        // compact 0: nothing is below the border.
        {{0, 0}, 0, regular},          {{0, 1200}, 10, regular},
        // Rules that break 0 <= compact <= regular give no class where it matters.
        {{-1, 1200}, 10, std::nullopt}, {{kNaN, 1200}, 10, std::nullopt}, {{500, 100}, 700, std::nullopt},
        // ...but a width inside the compact range is still compact when only `regular` is off.
        {{500, 100}, 200, compact},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rule " << c.rule.compact << "/" << c.rule.regular << ", width "
                                          << c.width);
        EXPECT_EQ(c.rule.sizeClass(c.width), c.expected);
    }
}

TEST(ResponsiveRule, SharedRuleAndRawValues) {
    EXPECT_EQ(ResponsiveRule::shared(), (ResponsiveRule{500, 1200}));
    EXPECT_EQ(&ResponsiveRule::shared(), &ResponsiveRule::shared());

    EXPECT_EQ(rawValue(UISizeClass::compact), "compact");
    EXPECT_EQ(rawValue(UISizeClass::regular), "regular");
    EXPECT_EQ(kAllUISizeClasses[0], UISizeClass::compact);
    for (const char* raw : {"compact", "regular"}) {
        ASSERT_TRUE(uiSizeClassFromRawValue(raw));
        EXPECT_EQ(rawValue(*uiSizeClassFromRawValue(raw)), raw);
    }
    for (const char* wrong : {"Compact", "", "regular ", "wide"}) EXPECT_FALSE(uiSizeClassFromRawValue(wrong)) << wrong;
}

TEST(ResponsiveHStack, RowAtIdealSizesWithoutSpacing) {
    EXPECT_TRUE(responsiveRowPlacement({10, 20}, {}).empty());
    const std::vector<QRect> placed = responsiveRowPlacement({10, 20}, {{40, 30}, {60, 10}, {80, 50}});
    EXPECT_EQ(placed, (std::vector<QRect>{{10, 20, 40, 30}, {50, 20, 60, 10}, {110, 20, 80, 50}}));
}

TEST(FlexStack, RowSplit) {
    struct Case {
        const char* name;
        std::optional<qreal> width;
        std::vector<qreal> widths;
        Rows rows;
    };
    const Case cases[] = {
        {"no subviews: one empty row", 100, {}, {{}}},
        {"no width: everything in one row", std::nullopt, {40, 150, 300, 40}, {{0, 1, 2, 3}}},
        {"four of 40: the third passes 100", 100, {40, 40, 40, 40}, {{0, 1}, {2, 3}}},
        {"exact fit: 45 + 10 + 45 is 100", 100, {45, 45, 45}, {{0, 1}, {2}}},
        {"one over: 45 + 10 + 46", 100, {45, 46}, {{0}, {1}}},
        {"a wide one in the middle gets a row of its own", 100, {40, 150, 30, 40}, {{0}, {1}, {2, 3}}},
        // A row whose running width passed the width takes nothing more: no row is 130 wide.
        {"four of 60: one a row", 100, {60, 60, 60, 60}, {{0}, {1}, {2}, {3}}},
        {"the first one wider than the row: alone, no empty row above it", 100, {150, 20}, {{0}, {1}}},
        {"two wide ones in a row each get their own", 100, {150, 200, 20}, {{0}, {1}, {2}}},
        {"a wide one after a narrow new row: still alone", 100, {60, 60, 150, 20}, {{0}, {1}, {2}, {3}}},
        {"zero width: one a row", 0, {10, 10}, {{0}, {1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QSizeF> sizes;
        for (const qreal w : c.widths) sizes.emplace_back(w, 20);
        const FlexStackMeasure measured = measureFlexRows(c.width, sizes, 10, 8);
        EXPECT_EQ(measured.rows, c.rows);
        EXPECT_EQ(measured.size.width(), c.width.value_or(kInfinity));
    }
}

TEST(FlexStack, HiddenItemsTakeNoRoomNoGapAndNoRowOfTheirOwn) {
    // A hidden item is measured as an empty size.
    const QSizeF hidden(0, 0);
    struct Case {
        const char* name;
        std::vector<QSizeF> sizes;
        Rows rows;
        qreal height;
    };
    const Case cases[] = {
        {"hidden after a full row: stays in it, no empty row below", {{95, 20}, hidden}, {{0, 1}}, 20},
        {"hidden between: the next one still fits", {{45, 20}, hidden, {45, 20}}, {{0, 1, 2}}, 20},
        {"hidden where a row would wrap: no row and no gap for it", {{60, 20}, {30, 20}, hidden, {60, 20}},
         {{0, 1, 2}, {3}}, 48},
        {"hidden first, then one wider than the row", {hidden, {150, 24}}, {{0, 1}}, 24},
        {"only hidden items: one row, no height", {hidden, hidden}, {{0, 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FlexStackMeasure measured = measureFlexRows(100, c.sizes, 10, 8);
        EXPECT_EQ(measured.rows, c.rows);
        EXPECT_EQ(measured.size.height(), c.height);
    }
}

TEST(FlexStack, HeightsAndPlacement) {
    // Rows 20 and 30 high with a gap of 8: 58 high, the second row at y + 28.
    const std::vector<QSizeF> sizes{{40, 20}, {40, 10}, {70, 30}};
    const FlexStackMeasure measured = measureFlexRows(100, sizes, 10, 8);
    ASSERT_EQ(measured.rows, (Rows{{0, 1}, {2}}));
    EXPECT_EQ(measured.size.height(), 58);
    EXPECT_EQ(placeFlexRows({5, 7}, measured.rows, sizes, 10, 8),
              (std::vector<QRectF>{{5, 7, 40, 20}, {55, 7, 40, 10}, {5, 35, 70, 30}}));

    // No subviews: 0 high. A subview wider than the row: its own height, at the top.
    EXPECT_EQ(measureFlexRows(100, {}, 10, 8).size, QSizeF(100, 0));
    const FlexStackMeasure wide = measureFlexRows(100, {{150, 24}}, 10, 8);
    EXPECT_EQ(wide.size, QSizeF(100, 24));
    EXPECT_EQ(placeFlexRows({0, 0}, wide.rows, {{150, 24}}, 10, 8), (std::vector<QRectF>{{0, 0, 150, 24}}));
}

TEST(TrailingSidebarContainer, PlacementTable) {
    const TrailingSidebarMetrics metrics;  // the shared rule, 300, 500
    struct Case {
        const char* name;
        QRectF bounds;
        int count;
        std::vector<QRectF> frames;
    };
    const Case cases[] = {
        {"regular: the sidebar takes the trailing 300", {0, 0, 1000, 700}, 2, {{0, 0, 700, 700}, {700, 0, 300, 700}}},
        {"compact: the main view the top 500, the sidebar the rest", {0, 0, 400, 900}, 2,
         {{0, 0, 400, 500}, {0, 500, 400, 400}}},
        {"exactly 500 is regular", {0, 0, 500, 600}, 2, {{0, 0, 200, 600}, {200, 0, 300, 600}}},
        {"499 is compact", {0, 0, 499, 600}, 2, {{0, 0, 499, 500}, {0, 500, 499, 100}}},
        {"the origin moves everything", {10, 20, 1000, 700}, 2, {{10, 20, 700, 700}, {710, 20, 300, 700}}},
        {"sidebar hidden: the main view fills the bounds", {0, 0, 1000, 700}, 1, {{0, 0, 1000, 700}}},
        {"sidebar hidden, compact", {0, 0, 400, 900}, 1, {{0, 0, 400, 900}}},
        {"nothing to place", {0, 0, 400, 900}, 0, {}},
        {"compact and lower than 500: the sidebar is 0 high, not less", {0, 0, 400, 300}, 2,
         {{0, 0, 400, 300}, {0, 300, 400, 0}}},
        {"more than two: only the first two are placed", {0, 0, 1000, 700}, 3,
         {{0, 0, 700, 700}, {700, 0, 300, 700}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trailingSidebarFrames(c.bounds, c.count, metrics), c.frames);
    }
    // A rule that is not valid lays out as compact.
    TrailingSidebarMetrics broken;
    broken.rule = {-5, 1200};
    EXPECT_EQ(trailingSidebarFrames({0, 0, 1000, 700}, 2, broken),
              (std::vector<QRectF>{{0, 0, 1000, 500}, {0, 500, 1000, 200}}));
}

TEST(ResizableView, ClampAndDragRules) {
    struct Clamp {
        qreal value;
        std::optional<qreal> min;
        std::optional<qreal> max;
        qreal expected;
    };
    const Clamp clamps[] = {
        {200, 100, 300, 200}, {350, 100, 300, 300}, {50, 100, 300, 100},
        {50, std::nullopt, 300, 50},  // only a maximum: no lower bound but 0
        {5000, 100, std::nullopt, 5000},
        {-40, std::nullopt, std::nullopt, 0},  // dragged past nothing: no negative size
        // A minimum above the maximum: the maximum wins whichever side the value is on.
        {200, 300, 100, 100}, {50, 300, 100, 100}, {400, 300, 100, 100},
    };
    for (const Clamp& c : clamps) {
        EXPECT_EQ(clampedResize(c.value, c.min, c.max), c.expected) << c.value;
    }

    struct Drag {
        Edge edge;
        Qt::Orientation axis;
        std::optional<qreal> expected;  // from 200 by a move of (30, 20)
    };
    const Drag drags[] = {
        {Edge::trailing, Qt::Horizontal, 230}, {Edge::leading, Qt::Horizontal, 170},
        {Edge::bottom, Qt::Vertical, 220},     {Edge::top, Qt::Vertical, 180},
        {Edge::top, Qt::Horizontal, std::nullopt}, {Edge::bottom, Qt::Horizontal, std::nullopt},
        {Edge::leading, Qt::Vertical, std::nullopt}, {Edge::trailing, Qt::Vertical, std::nullopt},
    };
    for (const Drag& d : drags) {
        EXPECT_EQ(draggedSize(d.edge, d.axis, 200, {30, 20}), d.expected) << static_cast<int>(d.edge);
    }
    // Right to left the leading edge is on the right: moving right grows the view.
    EXPECT_EQ(draggedSize(Edge::leading, Qt::Horizontal, 200, {30, 0}, Qt::RightToLeft), 230);
}

TEST(ChatBubbleShape, PathPointsAndTailSide) {
    const auto points = [](const QPainterPath& path) {
        std::vector<QPointF> onPath;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            // Curve ends only: control points are not on the outline.
            const bool control = e.type == QPainterPath::CurveToElement ||
                                 (e.type == QPainterPath::CurveToDataElement &&
                                  (i + 1 < path.elementCount() &&
                                   path.elementAt(i + 1).type == QPainterPath::CurveToDataElement));
            if (!control) onPath.emplace_back(e.x, e.y);
        }
        return onPath;
    };
    // The origin is not used. The zero-length line of the right edge (from the lower right
    // corner's end to (100, 20)) leaves no element: the path is the same without it.
    const QPainterPath left = ChatBubbleShape{ChatBubbleDirection::left}.path({30, 50, 100, 40});
    const std::vector<QPointF> expectedLeft{{25, 40}, {80, 40}, {100, 20}, {80, 0},        {21, 0},
                                            {4, 20},  {4, 29},  {0, 40},   {-0.05, 39.99}, {11, 36}, {25, 40}};
    const std::vector<QPointF> gotLeft = points(left);
    ASSERT_EQ(gotLeft.size(), expectedLeft.size());
    for (std::size_t i = 0; i < gotLeft.size(); ++i) {
        EXPECT_NEAR(gotLeft[i].x(), expectedLeft[i].x(), 1e-9) << i;
        EXPECT_NEAR(gotLeft[i].y(), expectedLeft[i].y(), 1e-9) << i;
    }
    // The tail tip pokes 0.05 out on its side; the body stands 4 in on that side.
    EXPECT_NEAR(left.boundingRect().left(), -0.05, 1e-6);
    EXPECT_NEAR(left.boundingRect().right(), 100, 1e-6);
    EXPECT_TRUE(left.contains(QPointF(2, 39.5)));    // the tail, bottom-left
    EXPECT_FALSE(left.contains(QPointF(98, 39.5)));  // the rounded bottom-right corner

    const QPainterPath right = ChatBubbleShape{ChatBubbleDirection::right}.path({0, 0, 100, 40});
    const std::vector<QPointF> gotRight = points(right);
    ASSERT_EQ(gotRight.size(), expectedLeft.size());
    for (std::size_t i = 0; i < gotRight.size(); ++i) {
        EXPECT_NEAR(gotRight[i].x(), 100 - expectedLeft[i].x(), 1e-9) << i;
        EXPECT_NEAR(gotRight[i].y(), expectedLeft[i].y(), 1e-9) << i;
    }
    EXPECT_EQ(gotRight.front(), QPointF(75, 40));
    EXPECT_EQ(gotRight[7], QPointF(100, 40));  // the tail tip
    EXPECT_TRUE(right.contains(QPointF(98, 39.5)));
    EXPECT_FALSE(right.contains(QPointF(2, 39.5)));

    // Too small for its corners: every step is still drawn (the right edge runs upwards now).
    EXPECT_EQ(points(ChatBubbleShape{}.path({0, 0, 30, 20})).size(), 12u);

    EXPECT_EQ(rawValue(ChatBubbleDirection::left), "left");
    EXPECT_EQ(chatBubbleDirectionFromRawValue("right"), ChatBubbleDirection::right);
    EXPECT_FALSE(chatBubbleDirectionFromRawValue("Right"));
    EXPECT_FALSE(chatBubbleDirectionFromRawValue("up"));
}

TEST(SplitView, ToggleTurnsAllIntoDetailOnlyAndEverythingElseIntoAll) {
    using V = NavigationSplitViewVisibilityCompatible;
    EXPECT_EQ(toggledColumnVisibility(V::all), V::detailOnly);
    for (const V other : {V::automatic, V::doubleColumn, V::detailOnly}) EXPECT_EQ(toggledColumnVisibility(other), V::all);
}

}  // namespace
