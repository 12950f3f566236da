#include <gtest/gtest.h>

#include "OrvaneUI/Images/ImageViewerGeometry.h"
#include "OrvaneUI/Images/ZoomGeometry.h"

namespace orvane::ui {
namespace {

TEST(ZoomGeometryTest, FitAndZoomRange) {
    struct Case {
        QSizeF clip;
        QSizeF document;
        std::optional<ZoomRange> expected;
    };
    const Case cases[] = {
        {{800, 600}, {800, 600}, ZoomRange{1.0, 0.01, 50.0}},
        {{400, 300}, {800, 600}, ZoomRange{0.5, 0.005, 25.0}},
        {{100, 100}, {1000, 1000}, ZoomRange{0.1, 0.001, 10.0}},  // 50 x 0.1 is below 10
        {{400, 600}, {800, 600}, ZoomRange{0.5, 0.005, 25.0}},   // the width is tighter
        {{800, 300}, {800, 600}, ZoomRange{0.5, 0.005, 25.0}},   // the height is tighter
        {{1600, 1200}, {400, 300}, ZoomRange{4.0, 0.01, 200.0}},
        {{800, 600}, {0, 0}, std::nullopt},  // no document size yet
        {{0, 0}, {800, 600}, std::nullopt},  // not laid out yet
        {{0, 600}, {800, 600}, std::nullopt},  // a zero fit would make the document vanish
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clip.width() << "x" << c.clip.height() << " over "
                                        << c.document.width() << "x" << c.document.height());
        const auto range = fitMagnification(c.clip, c.document);
        ASSERT_EQ(range.has_value(), c.expected.has_value());
        if (!range) continue;
        EXPECT_DOUBLE_EQ(range->fit, c.expected->fit);
        EXPECT_DOUBLE_EQ(range->minimum, c.expected->minimum);
        EXPECT_DOUBLE_EQ(range->maximum, c.expected->maximum);
    }
}

// Updates come on every re-render; the fit must be the same each time instead of flipping
// between the fit and 1 as the visible part of the document changes with the magnification.
TEST(ZoomGeometryTest, RepeatedUpdatesKeepTheSameFit) {
    const QSizeF clip(400, 300);
    const QSizeF document(800, 600);
    qreal magnification = 1.0;
    for (int update = 0; update < 4; ++update) {
        const QSizeF visibleInDocument = clip / magnification;  // what the scroll view sees now
        const auto range = fitMagnification(visibleInDocument * magnification, document);
        ASSERT_TRUE(range);
        EXPECT_DOUBLE_EQ(range->fit, 0.5) << "update " << update;
        magnification = range->fit;
    }
}

TEST(ZoomGeometryTest, ASmallerDocumentIsCentredAndALargerOneScrolls) {
    struct Case {
        QRectF proposed;
        QSizeF document;
        QRectF expected;
    };
    const Case cases[] = {
        {{0, 0, 500, 400}, {200, 1000}, {-150, 0, 500, 400}},   // narrower: centred across
        {{120, 30, 500, 400}, {800, 1000}, {120, 30, 500, 400}},  // larger both ways: as proposed
        {{0, 0, 500, 400}, {200, 100}, {-150, -150, 500, 400}},  // smaller both ways
        {{10, 10, 500, 400}, {500, 400}, {10, 10, 500, 400}},  // exactly as large: as proposed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centeredClipBounds(c.proposed, c.document), c.expected);
    }
}

TEST(ImageViewerGeometryTest, WindowIsAtMostNineTenthsOfTheScreenAndNeverLargerThanTheImage) {
    const QRect screen(0, 0, 1440, 900);
    struct Case {
        std::optional<QSizeF> image;
        QSize expected;
    };
    const Case cases[] = {
        {QSizeF(4000, 3000), {1296, 810}},
        {QSizeF(800, 600), {800, 600}},
        {QSizeF(1300, 100), {1296, 100}},
        {QSizeF(100, 2000), {100, 810}},
        {std::nullopt, {1296, 810}},      // unknown size: the most the screen allows
        {QSizeF(0, 600), {1296, 810}},    // no usable size either
        {QSizeF(-5, -5), {1296, 810}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(imageViewerContentSize(screen, c.image), c.expected);
    }
}

TEST(ImageViewerGeometryTest, WindowIsCentredOnItsScreen) {
    EXPECT_EQ(imageViewerWindowFrame(QRect(0, 0, 1440, 900), QSizeF(4000, 3000)), QRect(72, 45, 1296, 810));
    EXPECT_EQ(imageViewerWindowFrame(QRect(1440, 0, 1920, 1080), QSizeF(800, 600)), QRect(1440 + 560, 240, 800, 600));
}

}  // namespace
}  // namespace orvane::ui
