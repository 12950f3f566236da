#include <gtest/gtest.h>

#include <QPainterPath>

#include "OrvaneUI/Buttons/ButtonShape.h"
#include "OrvaneUI/Buttons/ButtonSize.h"
#include "OrvaneUI/Buttons/FilledButtonStyle.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Buttons/TextButtonStyle.h"

namespace {

using namespace orvane::ui;

TEST(ButtonSize, PaddingPerSizeAndSquareness) {
    struct Case {
        ButtonSize size;
        int vertical;
        int horizontal;
    };
    const Case cases[] = {{ButtonSize::xsmall, 2, 6}, {ButtonSize::small, 4, 10}, {ButtonSize::normal, 8, 12},
                          {ButtonSize::large, 10, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.size));
        EXPECT_EQ(buttonPadding(c.size, false), QMargins(c.horizontal, c.vertical, c.horizontal, c.vertical));
        // A square button is padded by the vertical amount on every edge.
        EXPECT_EQ(buttonPadding(c.size, true), QMargins(c.vertical, c.vertical, c.vertical, c.vertical));
    }
    EXPECT_EQ(kAllButtonSizes,
              (std::array{ButtonSize::xsmall, ButtonSize::small, ButtonSize::normal, ButtonSize::large}));
}

TEST(ButtonShape, CornerRadiiAndConcreteShapes) {
    const QRectF bounds(0, 0, 80, 30);
    EXPECT_EQ(ButtonShape::roundedRectangle(5).cornerRadius(bounds), 5);
    EXPECT_EQ(ButtonShape::automatic().cornerRadius(bounds), 8);
    EXPECT_EQ(ButtonShape::capsule().cornerRadius(bounds), 15);
    EXPECT_EQ(ButtonShape::tile().cornerRadius(bounds), 0);

    // Radius 0 is a plain rectangle, like a tile.
    EXPECT_EQ(ButtonShape::roundedRectangle(0).shape(bounds), ButtonShape::tile().shape(bounds));
    EXPECT_TRUE(ButtonShape::tile().shape(bounds).contains(QPointF(0.5, 0.5)));
    EXPECT_FALSE(ButtonShape::automatic().shape(bounds).contains(QPointF(0.5, 0.5)));
    EXPECT_FALSE(ButtonShape::capsule().shape(bounds).contains(QPointF(3, 3)));
    EXPECT_TRUE(ButtonShape::capsule().shape(bounds).contains(QPointF(40, 1)));
    // A radius larger than the shape allows is held to half the shorter side.
    EXPECT_EQ(ButtonShape::roundedRectangle(100).shape(bounds), ButtonShape::capsule().shape(bounds));
}

TEST(ButtonStyles, DefaultsOfStylesBuiltWithoutArguments) {
    const FilledButtonStyle filled;
    EXPECT_EQ(filled.size, ButtonSize::normal);
    EXPECT_FALSE(filled.color.has_value());  // the accent colour
    EXPECT_FALSE(filled.block || filled.loading || filled.square);
    EXPECT_EQ(filled.shape, ButtonShape::automatic());
    const TextButtonStyle text;
    EXPECT_EQ(text.size, ButtonSize::normal);
    EXPECT_FALSE(text.color.has_value());  // the primary label colour
    EXPECT_FALSE(text.block || text.loading || text.square);
    EXPECT_EQ(text.shape, ButtonShape::automatic());
}

TEST(PressTracker, ReleaseCompletesAClickOnlyInsideTheMeasuredFrame) {
    const QRectF frame(0, 0, 100, 40);
    struct Case {
        QPointF release;
        bool clicks;
    };
    const Case cases[] = {
        {{50, 20}, true},   {{0, 0}, true},     {{0, 39.9}, true},  // left and top edges are inside
        {{100, 20}, false}, {{50, 40}, false},                      // right and bottom edges are outside
        {{-1, 20}, false},  {{150, 60}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.release.x() << "," << c.release.y());
        PressTracker tracker;
        tracker.changed();
        EXPECT_TRUE(tracker.isPressed());
        EXPECT_EQ(tracker.ended(c.release, frame), c.clicks);
        EXPECT_FALSE(tracker.isPressed());
    }
    // Before the first measurement the frame is empty and holds no point.
    PressTracker unmeasured;
    unmeasured.changed();
    EXPECT_FALSE(unmeasured.ended({0, 0}, QRectF()));
}

}  // namespace
