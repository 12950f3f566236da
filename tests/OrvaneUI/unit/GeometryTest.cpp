#include <gtest/gtest.h>

#include <cmath>

#include "OrvaneUI/Layout/Decorations.h"
#include "OrvaneUI/Desktop/ScreenGeometry.h"

namespace {

using namespace orvane::ui;
using Rects = std::vector<QRectF>;

TEST(RectSubtraction, PiecesOutsideTheRemovedRectangle) {
    const QRectF r(0, 0, 100, 100);
    struct Case {
        const char* name;
        QRectF removed;
        Rects expected;
    };
    const Case cases[] = {
        {"strictly inside: all eight pieces, lower row first",
         {40, 30, 20, 10},
         {{0, 0, 40, 30}, {40, 0, 20, 30}, {60, 0, 40, 30}, {0, 30, 40, 10}, {60, 30, 40, 10}, {0, 40, 40, 60},
          {40, 40, 20, 60}, {60, 40, 40, 60}}},
        {"equal", r, {}},
        {"covering", {-10, -10, 200, 200}, {}},
        {"apart", {200, 200, 10, 10}, {r}},
        {"sharing the right edge", {100, 0, 50, 100}, {r}},
        {"wider, covering the lower half: the upper band", {-10, -10, 200, 60}, {{0, 50, 100, 50}}},
        {"taller, over the left part: the right band at full height", {-10, -10, 30, 200}, {{20, 0, 80, 100}}},
        {"normalised: a negative size behaves like its positive form", {60, 40, -20, -10}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name[0] == 'n') {
            EXPECT_EQ(subtractRects(c.removed, {r}), subtractRects(c.removed.normalized(), {r}));
            continue;
        }
        EXPECT_EQ(subtractRects(c.removed, {r}), c.expected);
    }
}

TEST(RectSubtraction, ListsKeepOrderAndDropEmptyMembers) {
    EXPECT_TRUE(subtractRects({0, 0, 10, 10}, {}).empty());
    const Rects list{{100, 100, 10, 0}, {0, 0, 20, 10}, {200, 0, 5, 5}};
    // The zero-height member disappears although it does not meet the removed rectangle.
    EXPECT_EQ(subtractRects({0, 0, 10, 10}, list), (Rects{{10, 0, 10, 10}, {200, 0, 5, 5}}));
    // Pieces of one rectangle cover exactly what lies outside the removed one.
    const QRectF removed(13, 7, 31, 11);
    const QRectF whole(0, 0, 60, 40);
    double area = 0;
    for (const QRectF& piece : rectPiecesOutside(removed, whole)) area += rectArea(piece);
    EXPECT_DOUBLE_EQ(area, rectArea(whole) - rectArea(removed));
}

TEST(Geometry, MidpointsAndAreas) {
    EXPECT_EQ(rectMidpoint({10, 20, 30, 40}), QPointF(25, 40));
    EXPECT_EQ(rectArea({0, 0, 3, 4}), 12);
    EXPECT_EQ(sizeArea({2.5, 4}), 10);
    EXPECT_TRUE(rectHasPositiveSize({0, 0, 1, 1}));
    EXPECT_FALSE(rectHasPositiveSize({0, 0, 0, 1}));
    EXPECT_FALSE(rectHasPositiveSize({0, 0, std::nan(""), 1}));
    EXPECT_EQ(sizeAreaRatio({4, 4}, {2, 2}), 4);
    EXPECT_TRUE(std::isinf(sizeAreaRatio({4, 4}, {0, 2})));
    EXPECT_EQ(sizeAreaDifference({4, 4}, {2, 2}), 12);
}

TEST(Geometry, ScreenFramesOwnTheirLeftAndTopEdges) {
    const QList<QRectF> frames{{0, 0, 1280, 800}, {1280, 0, 1920, 1080}};
    EXPECT_EQ(indexOfFrameContaining(frames, {0, 0}), 0u);
    EXPECT_EQ(indexOfFrameContaining(frames, {1279.5, 10}), 0u);
    EXPECT_EQ(indexOfFrameContaining(frames, {1280, 10}), 1u);  // the boundary belongs to the one starting there
    EXPECT_EQ(indexOfFrameContaining(frames, {100, 800}), std::nullopt);
    EXPECT_EQ(indexOfFrameContaining(frames, {3200, 10}), std::nullopt);
    EXPECT_EQ(indexOfFrameContaining({}, {0, 0}), std::nullopt);
}

TEST(Geometry, ModifierBitsOfAStoredShortcut) {
    struct Case {
        std::uint64_t flags;
        EventModifiers expected;
    };
    const Case cases[] = {
        {0x1A0000, EventModifier::command | EventModifier::option | EventModifier::shift},
        {0x800000, {}},  // the function key alone
        {0x40000 | 0x10000 | 0x200000, EventModifier::control | EventModifier::capsLock | EventModifier::numericPad},
        {0xFFFF, {}},    // device-dependent low bits
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(eventModifiersFromFlags(c.flags), c.expected);
    }
    EXPECT_EQ(toQtModifiers(eventModifiersFromFlags(0x1A0000)),
              Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(toQtModifiers(EventModifier::control | EventModifier::capsLock), Qt::MetaModifier);
}

TEST(EdgeBorder, StripsPerEdgeInListOrder) {
    const QRectF bounds(0, 0, 100, 20);
    EXPECT_EQ(edgeBorderRects(bounds, 1, {Edge::top, Edge::bottom}), (Rects{{0, 0, 100, 1}, {0, 19, 100, 1}}));
    EXPECT_EQ(edgeBorderRects(bounds, 2, {Edge::leading, Edge::trailing, Edge::leading}),
              (Rects{{0, 0, 2, 20}, {98, 0, 2, 20}, {0, 0, 2, 20}}));
    EXPECT_TRUE(edgeBorderRects(bounds, 1, {}).empty());
    // Thicker than the rectangle: the top strip still starts at the top with that height.
    EXPECT_EQ(edgeBorderRects(bounds, 30, {Edge::top}), (Rects{{0, 0, 100, 30}}));
    EXPECT_EQ(edgeBorderRects(bounds, 2, {Edge::leading}, true), (Rects{{98, 0, 2, 20}}));
}

}  // namespace
