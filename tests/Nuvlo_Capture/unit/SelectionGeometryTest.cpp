#include <gtest/gtest.h>

#include <QDebug>

#include "Nuvlo_Capture/Overlay/ResultGeometry.h"
#include "Nuvlo_Capture/Overlay/SelectionGeometry.h"
#include "Nuvlo_Capture/Overlay/SelectionTracker.h"

namespace {

using namespace nuvlo::capture;
using enum SelectionGrip;

std::string describe(const QRectF& r) {
    return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + ", " +
           std::to_string(r.height()) + ")";
}

// The pixels under the press and under the pointer are both selected, whichever way the drag
// goes: the selection's edges are their outer edges.
TEST(SelectionGeometry, SelectingDragTakesBothEndPixelsInAnyDirection) {
    struct Case {
        QPointF start, translation;
        qreal density;
        QRectF expected;
    };
    const Case cases[] = {
        {{300, 200}, {-200, -150}, 1, QRectF(100, 50, 201, 151)},
        {{100, 50}, {200, 150}, 1, QRectF(100, 50, 201, 151)},
        {{10, 10}, {40, 0}, 1, QRectF(10, 10, 41, 1)},              // one row
        {{100.4, 50.9}, {200.2, 150}, 1, QRectF(100, 50, 201, 151)},  // positions inside pixels
        {{100, 50}, {200, 150}, 2, QRectF(100, 50, 200.5, 150.5)},
        {{300, 200}, {-200, -150}, 1.5, QRectF(QPointF(100, 50), QPointF(451 / 1.5, 301 / 1.5))},
    };
    for (const Case& c : cases) {
        const QRectF selection = selectionFromDrag(c.start, c.translation, c.density);
        EXPECT_NEAR(selection.left(), c.expected.left(), 1e-9) << describe(selection);
        EXPECT_NEAR(selection.top(), c.expected.top(), 1e-9) << describe(selection);
        EXPECT_NEAR(selection.right(), c.expected.right(), 1e-9) << describe(selection);
        EXPECT_NEAR(selection.bottom(), c.expected.bottom(), 1e-9) << describe(selection);
    }
}

// A drag released on a screen's last pixel, which is as far as a pointer goes, takes it: on a
// 1920x1080 screen at every scale, including 1.75, where the screen is 1097.14 points wide and
// the last pixel's edge in points is not a whole number.
TEST(SelectionGeometry, ADragToTheLastPixelTakesIt) {
    for (const qreal density : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
        const QPointF last(1919 / density, 1079 / density);
        const QRectF selection = selectionFromDrag(QPointF(0, 0), last, density);
        EXPECT_EQ(pixelCropRect(selection, density, {1920, 1080}), QRect(0, 0, 1920, 1080)) << density;
        // Back from the last pixel to the first: the same pixels.
        EXPECT_EQ(pixelCropRect(selectionFromDrag(last, -last, density), density, {1920, 1080}), QRect(0, 0, 1920, 1080)) << density;
    }
}

TEST(SelectionGeometry, GripZonesAroundEdgesAndMidlines) {
    const QRectF square(0, 0, 200, 200);
    const QRectF placed(100, 100, 200, 100);
    struct Case {
        QRectF selection;
        QPointF press;
        std::optional<SelectionGrip> grip;
    };
    const Case cases[] = {
        {square, {50, 3}, top},                   // near the top edge, between the corner zones
        {square, {3, 50}, center},                // near the left edge but away from its midpoint
        {square, {3, 95}, leading},               // near the left edge's midpoint
        {square, {5, 5}, topLeading},             // a corner
        {square, {195, 195}, bottomTrailing},     // the opposite corner
        {square, {195, 5}, topTrailing},
        {square, {5, 195}, bottomLeading},
        {square, {100, 195}, bottom},
        {square, {195, 100}, trailing},
        {square, {60, 60}, center},               // inside, away from every band
        {square, {100, 100}, center},             // the centre's own band
        {placed, {20, 120}, center},              // left of the selection, at its inner height
        {placed, {20, 150}, std::nullopt},        // left of it at its midline: only the edge's own band grabs
        {placed, {105, 20}, leading},             // above, within reach of the left edge
        {placed, {20, 20}, std::nullopt},         // away from everything
        {placed, {305, 300}, trailing},           // below, within reach of the right edge
        {placed, {89.9, 150}, std::nullopt},      // just outside the left edge's reach
        {placed, {90, 150}, leading},             // bands are half-open: the low end belongs
        {placed, {200, 109}, top},                // bands are half-open: the top band ends before y + 10
        {placed, {200, 110}, center},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gripAt(c.selection, c.press), c.grip) << describe(c.selection) << " press " << c.press.x() << "," << c.press.y();
    }
}

TEST(SelectionGeometry, GripOfANarrowSelectionSkipsTheEmptyInnerBand) {
    // 15 pt wide: the inner band [x+10, x+5) is empty, so only the edge and centre bands grab.
    const QRectF narrow(100, 100, 15, 200);
    EXPECT_EQ(gripAt(narrow, {104, 200}), leading);  // midline of a left edge that overlaps the centre band
    EXPECT_EQ(gripAt(narrow, {120, 200}), trailing);
    EXPECT_EQ(gripAt(narrow, {130, 150}), center);  // beside it at inner height: the inner band moves
    EXPECT_EQ(gripAt(narrow, {130, 50}), std::nullopt);
}

TEST(SelectionGeometry, AdjustingResizesMovesAndConstrains) {
    const QSizeF monitor(1000, 800);
    const QRectF base(100, 100, 200, 100);
    struct Case {
        const char* what;
        SelectionGrip grip;
        QRectF atGrab;
        QPointF translation;
        QRectF expected;
    };
    const Case cases[] = {
        {"move", center, base, {50, -20}, {150, 80, 200, 100}},
        {"move past the left and top border stops at 0", center, base, {-500, -500}, {0, 0, 200, 100}},
        {"move past the right and bottom border stops at the monitor's size", center, base, {5000, 5000}, {800, 700, 200, 100}},
        {"top-left corner", topLeading, base, {-20, -30}, {80, 70, 220, 130}},
        {"top edge keeps x and width", top, base, {40, -10}, {100, 90, 200, 110}},
        {"top-right corner", topTrailing, base, {30, 10}, {100, 110, 230, 90}},
        {"left edge", leading, base, {-50, 0}, {50, 100, 250, 100}},
        {"right edge", trailing, base, {25, 99}, {100, 100, 225, 100}},
        {"bottom-left corner", bottomLeading, base, {10, 10}, {110, 100, 190, 110}},
        {"bottom edge", bottom, base, {0, 40}, {100, 100, 200, 140}},
        {"bottom-right corner", bottomTrailing, base, {-10, -10}, {100, 100, 190, 90}},
        {"left edge dragged past the right edge leaves 30 pt, right edge stays", leading, base, {400, 0}, {270, 100, 30, 100}},
        {"top edge dragged past the bottom leaves 30 pt, bottom stays", top, base, {0, 300}, {100, 170, 200, 30}},
        {"right edge dragged past the left edge leaves 30 pt", trailing, base, {-400, 0}, {100, 100, 30, 100}},
        {"left edge past the monitor's border stops there, right edge stays", leading, base, {-300, 0}, {0, 100, 300, 100}},
        {"top edge past the border stops there, bottom stays", top, base, {0, -300}, {100, 0, 200, 200}},
        {"right edge past the border stops there, left edge stays", trailing, base, {2000, 0}, {100, 100, 900, 100}},
        {"bottom-right corner past both borders", bottomTrailing, base, {2000, 2000}, {100, 100, 900, 700}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(adjustedSelection(c.grip, c.atGrab, c.atGrab, c.translation, monitor), c.expected)
            << c.what << ": got " << describe(adjustedSelection(c.grip, c.atGrab, c.atGrab, c.translation, monitor));
    }
}

TEST(SelectionGeometry, SidesShorterThanTheMinimumGrowOnAnyAdjustment) {
    // A purely horizontal first drag leaves a line; the next adjustment makes it 30 pt high.
    const QRectF line(100, 100, 200, 0);
    EXPECT_EQ(adjustedSelection(center, line, line, {10, 0}, QSizeF(1000, 800)), QRectF(110, 100, 200, 30));
    EXPECT_EQ(adjustedSelection(trailing, line, line, {10, 0}, QSizeF(1000, 800)), QRectF(100, 100, 210, 30));
}

TEST(SelectionGeometry, WithoutAMonitorOnlyTheOriginIsKept) {
    const QRectF base(100, 100, 200, 100);
    EXPECT_EQ(adjustedSelection(center, base, base, {5000, -5000}, std::nullopt), QRectF(5100, 0, 200, 100));
}

TEST(SelectionGeometry, ASelectionWiderThanTheMonitorStartsLeftOfIt) {
    const QRectF wide(0, 0, 1200, 100);
    EXPECT_EQ(adjustedSelection(center, wide, wide, {10, 0}, QSizeF(1000, 800)), QRectF(-200, 0, 1200, 100));
}

TEST(SelectionGeometry, HandlesSitOnCornersAndEdgeMidpoints) {
    const QRectF r(10, 20, 100, 50);
    EXPECT_EQ(handleCenter(topLeading, r), QPointF(10, 20));
    EXPECT_EQ(handleCenter(top, r), QPointF(60, 20));
    EXPECT_EQ(handleCenter(trailing, r), QPointF(110, 45));
    EXPECT_EQ(handleCenter(bottomLeading, r), QPointF(10, 70));
    EXPECT_EQ(handleCenter(bottomTrailing, r), QPointF(110, 70));
}

TEST(ResultGeometry, ToolbarUnderTheSelectionAndAwayFromTheBottom) {
    struct Case {
        QRectF selection;
        std::optional<qreal> monitorHeight;
        qreal expectedY;
    };
    const Case cases[] = {
        {{100, 100, 200, 100}, 1080, 210},    // 10 pt under the selection
        {{100, 900, 200, 100}, 1080, 1000},   // bottom within 90 pt of the monitor's bottom: height - 80
        {{100, 900, 200, 89}, 1080, 999},
        {{100, 100, 200, 100}, std::nullopt, 0},  // no monitor: never below the top
    };
    for (const auto& c : cases) EXPECT_EQ(toolbarOffsetY(c.selection, c.monitorHeight), c.expectedY) << describe(c.selection);
}

TEST(ResultGeometry, ToolbarRightAlignedOrCentredUnderANarrowSelectionAndKeptOnTheMonitor) {
    const QSizeF capsule(220, 44);  // narrower than the 300 pt frame: at the frame's trailing end
    const QSizeF monitor(1920, 1080);
    struct Case {
        const char* name;
        QRectF selection;
        QSizeF capsule;
        QRectF expected;
    };
    const Case cases[] = {
        {"narrow selection: frame centred under it", {100, 100, 120, 50}, capsule, {90, 160, 220, 44}},
        {"wide selection: flush right", {100, 100, 600, 50}, capsule, {480, 160, 220, 44}},
        {"capsule wider than the frame", {100, 100, 600, 50}, QSizeF(340, 44), {360, 160, 340, 44}},
        {"40 pt at the right edge", {1880, 100, 40, 50}, capsule, {1700, 160, 220, 44}},
        {"40 pt at the left edge", {0, 100, 40, 50}, capsule, {0, 160, 220, 44}},
    };
    for (const Case& c : cases) EXPECT_EQ(toolbarRect(c.selection, c.capsule, monitor), c.expected) << c.name;
    EXPECT_EQ(toolbarRect({1880, 100, 40, 50}, capsule, std::nullopt), QRectF(1830, 0, 220, 44)) << "no monitor: nothing to keep it on";
}

TEST(ResultGeometry, PixelCropFollowsTheMonitorScale) {
    struct Case {
        QRectF selection;
        qreal scale;
        QSize image;
        std::optional<QRect> expected;
    };
    const Case cases[] = {
        {{10, 20, 100, 50}, 2, {3840, 2160}, QRect(20, 40, 200, 100)},
        {{10, 20, 100, 50}, 1, {1920, 1080}, QRect(10, 20, 100, 50)},
        {{10.25, 20.5, 10, 10}, 1.5, {3000, 2000}, QRect(15, 30, 15, 15)},  // each edge to the boundary at or before it
        {{1900, 1000, 100, 100}, 1, {1920, 1080}, QRect(1900, 1000, 20, 80)},  // cut to the image
        {{10, 20, 100, 0}, 2, {3840, 2160}, std::nullopt},                    // a line has no pixels
        {{2000, 20, 100, 10}, 1, {1920, 1080}, std::nullopt},                 // off the image
        {{10, 20, 100, 50}, 0, {1920, 1080}, QRect(10, 20, 100, 50)},         // unknown scale counts as 1
    };
    for (const auto& c : cases) EXPECT_EQ(pixelCropRect(c.selection, c.scale, c.image), c.expected) << describe(c.selection);
}

// A pointer on a pixel reports that pixel's position in points, which need not multiply back
// exactly (437 / 1.25 * 1.25 may come out a hair under 437): the drag still holds the pixels from
// the press's pixel up to the release's, the same on every edge, at every scale.
TEST(ResultGeometry, ADragBetweenTwoPixelsHoldsExactlyThePixelsFromOneToTheOther) {
    const QPoint press(375, 250), release(625, 437);
    for (const qreal scale : {1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 3.0}) {
        const QPointF from = QPointF(press) / scale, to = QPointF(release) / scale;
        EXPECT_EQ(pixelCropRect(selectionFromDrag(from, to - from, scale), scale, {3840, 2160}), QRect(press, release)) << scale;
        // Dragged the other way round: the same pixels.
        EXPECT_EQ(pixelCropRect(selectionFromDrag(to, from - to, scale), scale, {3840, 2160}), QRect(press, release)) << scale;
        // The pointer anywhere inside its pixel: the same pixels.
        const QPointF inside(0.9 / scale, 0.5 / scale);
        EXPECT_EQ(pixelCropRect(selectionFromDrag(from + inside, to - from, scale), scale, {3840, 2160}), QRect(press, release)) << scale;
    }
    for (int pixel = 0; pixel < 2000; ++pixel) {
        for (const qreal scale : {1.25, 1.5, 1.75}) {
            const QRectF selection(QPointF(pixel, pixel) / scale, QPointF(pixel + 1, pixel + 1) / scale);
            ASSERT_EQ(pixelCropRect(selection, scale, {3840, 2160}), QRect(pixel, pixel, 1, 1)) << pixel << " at " << scale;
        }
    }
}

TEST(ResultGeometry, CopyCardCentredAQuarterAboveTheBottom) {
    EXPECT_EQ(copyCardFrame({0, 0, 1920, 1080}), QRectF(870, 720, 180, 180));
    EXPECT_EQ(copyCardFrame({1920, 0, 1280, 1024}), QRectF(2470, 678, 180, 180));
}

struct Drag {
    QPointF from, to;
};

void drag(SelectionTracker& tracker, Drag d, int steps = 4) {
    tracker.press(d.from);
    for (int i = 1; i <= steps; ++i) tracker.move(d.from + (d.to - d.from) * (qreal(i) / steps));
    tracker.release(d.to);
}

TEST(SelectionTracker, FirstDragSelectsThenLaterDragsAdjust) {
    int began = 0;
    SelectionTracker tracker([&] { ++began; });
    tracker.setMonitorSize(QSizeF(1920, 1080));
    drag(tracker, {{300, 200}, {100, 50}});
    EXPECT_EQ(tracker.selection(), QRectF(100, 50, 201, 151));
    EXPECT_EQ(began, 1);
    EXPECT_FALSE(tracker.isFirstCapture());

    drag(tracker, {{200, 120}, {250, 170}});  // inside: moves
    EXPECT_EQ(tracker.selection(), QRectF(150, 100, 201, 151));
    drag(tracker, {{152, 102}, {132, 82}});  // top-left corner: resizes
    EXPECT_EQ(tracker.selection(), QRectF(130, 80, 221, 171));
    EXPECT_EQ(tracker.heldGrip(), std::nullopt);
    EXPECT_EQ(began, 1);
}

TEST(SelectionTracker, ShortDragsChangeNothing) {
    SelectionTracker tracker;
    drag(tracker, {{100, 100}, {103, 103}});  // under 5 pt: no gesture at all
    drag(tracker, {{100, 100}, {106, 106}});  // 5 to 10 pt: only the adjusting drag, inactive before a selection
    EXPECT_EQ(tracker.selection(), QRectF());
    EXPECT_TRUE(tracker.isFirstCapture());
    EXPECT_FALSE(tracker.didBeginCapture());

    drag(tracker, {{100, 100}, {300, 300}});
    const QRectF selected = tracker.selection();
    drag(tracker, {{200, 200}, {203, 202}});  // under 5 pt after selecting: still nothing
    EXPECT_EQ(tracker.selection(), selected);
}

TEST(SelectionTracker, APreventedOverlayNeverSelects) {
    int began = 0;
    SelectionTracker tracker([&] { ++began; });
    tracker.preventCapture();
    drag(tracker, {{100, 100}, {400, 400}});
    drag(tracker, {{105, 105}, {300, 300}});
    EXPECT_EQ(tracker.selection(), QRectF());
    EXPECT_EQ(began, 0);
    EXPECT_TRUE(tracker.isPrevented());
}

TEST(SelectionTracker, TheOverlayThatBeganIsNotPreventedLater) {
    SelectionTracker tracker;
    tracker.press({10, 10});
    tracker.move({100, 100});
    tracker.preventCapture();  // its own notice arrives after the drag began here
    tracker.move({200, 200});
    tracker.release({200, 200});
    EXPECT_FALSE(tracker.isPrevented());
    EXPECT_EQ(tracker.selection(), QRectF(10, 10, 191, 191));
}

}  // namespace
