#include <gtest/gtest.h>

#include <chrono>

#include "OrvaneUI/Style/Animation.h"
#include "OrvaneUI/Style/Contrast.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/TimingCurve.h"

namespace {

using namespace orvane::ui;
using namespace std::chrono_literals;

TEST(KitColors, BrightnessShiftsEveryChannelAndKeepsAlpha) {
    struct Case {
        QColor color;
        qreal amount;
        QColor expected;
    };
    const Case cases[] = {
        {QColor::fromRgbF(0.5f, 0.6f, 0.7f), -0.1, QColor::fromRgbF(0.4f, 0.5f, 0.6f)},
        {QColor::fromRgbF(0.5f, 0.6f, 0.7f), -0.05, QColor::fromRgbF(0.45f, 0.55f, 0.65f)},
        {QColor::fromRgbF(0.02f, 0.5f, 1.0f, 0.5f), -0.1, QColor::fromRgbF(0.0f, 0.4f, 0.9f, 0.5f)},  // clamped
        {Qt::white, 0.2, Qt::white},
        {QColor(10, 20, 30), 0, QColor(10, 20, 30)},
    };
    for (const Case& c : cases) {
        const QColor result = brightened(c.color, c.amount);
        EXPECT_NEAR(result.redF(), c.expected.redF(), 1e-3);
        EXPECT_NEAR(result.greenF(), c.expected.greenF(), 1e-3);
        EXPECT_NEAR(result.blueF(), c.expected.blueF(), 1e-3);
        EXPECT_NEAR(result.alphaF(), c.expected.alphaF(), 1e-3);
    }
    EXPECT_NEAR(withOpacity(QColor(0, 0, 255, 128), 0.5).alphaF(), 0.25, 0.01);
}

TEST(KitColors, RGB255DividesWithoutClamping) {
    const auto orange = colorFromRGB255(RGBColorSpace::sRGB, 255, 128, 0, 0.5);
    EXPECT_DOUBLE_EQ(orange.red, 1.0);
    EXPECT_DOUBLE_EQ(orange.green, 128 / 255.0);
    EXPECT_DOUBLE_EQ(orange.blue, 0.0);
    EXPECT_DOUBLE_EQ(orange.opacity, 0.5);
    EXPECT_EQ(orange.toQColor(), QColor::fromRgbF(1.0f, 128 / 255.0f, 0.0f, 0.5f));
    const auto bright = colorFromRGB255(RGBColorSpace::sRGB, 510, -255, 0, 1);
    EXPECT_DOUBLE_EQ(bright.red, 2.0);
    EXPECT_DOUBLE_EQ(bright.green, -1.0);
    EXPECT_EQ(bright.toQColor().spec(), QColor::ExtendedRgb);
    // Another colour space converts to sRGB: linear mid-grey is lighter in sRGB.
    const QColor linearGrey = colorFromRGB255(RGBColorSpace::sRGBLinear, 128, 128, 128, 1).toQColor();
    EXPECT_GT(linearGrey.redF(), 0.7);
}

TEST(KitColors, HSLToHueSaturationBrightness) {
    struct Case {
        double h, s, l;
        double saturation, brightness;
    };
    const Case cases[] = {
        {0.3, 0.8, 0.0, 0.0, 0.0},   // black: no division by zero
        {0.3, 0.6, 1.0, 0.0, 1.0},   // white whatever the saturation
        {0.5, 1.0, 0.5, 1.0, 1.0},   // a full colour
        {0.0, 0.5, 0.25, 2.0 / 3.0, 0.375},
        {0.1, 2.0, -1.0, 0.0, 0.0},  // out of range: clamped first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " " << c.s << " " << c.l);
        const auto hsb = colorFromHSL(c.h, c.s, c.l, 0.7);
        EXPECT_NEAR(hsb.saturation, c.saturation, 1e-12);
        EXPECT_NEAR(hsb.brightness, c.brightness, 1e-12);
        EXPECT_DOUBLE_EQ(hsb.opacity, 0.7);
    }
    EXPECT_EQ(colorFromHSL(0.5, 1, 0.5, 1).toQColor().toRgb(), QColor(0, 255, 255));
    EXPECT_EQ(colorFromHSL(0.5, 1, 0.5, std::nan("")).opacity, 0.0);
}

TEST(KitColors, FocusRingsStandOutAgainstWhatTheyAreDrawnOver) {
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(QColor(0, 122, 255), QColor(0, 122, 255)), 1.0, 0.001);
    const QColor lightAccent(0, 122, 255);
    struct Case {
        const char* name;
        QColor accent;
        QColor backdrop;
        QColor expected;
    };
    const Case cases[] = {
        {"accent on a light window", lightAccent, QColor(236, 236, 236), lightAccent},
        {"accent on a dark window", QColor(10, 132, 255), QColor(50, 50, 50), QColor(10, 132, 255)},
        {"on a filled button of the accent itself", lightAccent, lightAccent, Qt::black},
        {"a pale accent on white", QColor(255, 220, 120), Qt::white, Qt::black},
        {"a half-transparent accent is judged as drawn", QColor(0, 122, 255, 128), QColor(236, 236, 236), Qt::black},
    };
    for (const Case& c : cases) {
        const QColor ring = focusRingColor(c.accent, c.backdrop);
        EXPECT_EQ(ring.rgb(), c.expected.rgb()) << c.name;
        EXPECT_GE(contrastRatio(ring, c.backdrop), 3.0) << c.name;
    }
    // A translucent fill is judged over what it covers.
    EXPECT_EQ(composited(QColor(0, 0, 0, 0), Qt::white).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(composited(QColor(0, 0, 0, 255), Qt::white).rgb(), QColor(Qt::black).rgb());
}

TEST(TimingCurve, EndpointsShapeAndRepetition) {
    for (auto curve : {TimingCurve::linear, TimingCurve::easeIn, TimingCurve::easeOut, TimingCurve::easeInOut}) {
        EXPECT_EQ(curveProgress(curve, 0), 0);
        EXPECT_EQ(curveProgress(curve, 1), 1);
        EXPECT_EQ(curveProgress(curve, -3), 0);
        EXPECT_EQ(curveProgress(curve, 7), 1);
        double previous = 0;
        for (int i = 1; i <= 100; ++i) {
            const double value = curveProgress(curve, i / 100.0);
            EXPECT_GE(value, previous);
            previous = value;
        }
    }
    // Ease-out is ahead of linear time and ease-in behind it, by as much; ease-in-out is
    // symmetric around the middle.
    EXPECT_NEAR(curveProgress(TimingCurve::easeOut, 0.5), 0.6837, 1e-3);
    EXPECT_NEAR(curveProgress(TimingCurve::easeIn, 0.5), 1 - 0.6837, 1e-3);
    EXPECT_NEAR(curveProgress(TimingCurve::easeInOut, 0.5), 0.5, 1e-6);
    EXPECT_NEAR(curveProgress(TimingCurve::easeInOut, 0.25) + curveProgress(TimingCurve::easeInOut, 0.75), 1, 1e-6);

    EXPECT_NEAR(repeatingProgress(TimingCurve::linear, 0.2, 0.8, false), 0.25, 1e-12);
    EXPECT_NEAR(repeatingProgress(TimingCurve::linear, 1.0, 0.8, false), 0.25, 1e-12);  // second turn
    EXPECT_NEAR(repeatingProgress(TimingCurve::linear, 1.0, 0.8, true), 0.75, 1e-12);   // on the way back
    EXPECT_NEAR(repeatingProgress(TimingCurve::linear, 1.6, 0.8, true), 0.0, 1e-12);
}

TEST(AnimatedValue, MovesFromWhereItIsShownToTheTarget) {
    using TimePoint = AnimatedValue::TimePoint;
    const TimePoint start{std::chrono::hours(1)};
    AnimatedValue value(0);
    value.animateTo(1, start, 200ms, TimingCurve::easeOut);
    EXPECT_EQ(value.valueAt(start), 0);
    EXPECT_NEAR(value.valueAt(start + 100ms), 0.6837, 1e-3);
    EXPECT_TRUE(value.isMovingAt(start + 199ms));
    EXPECT_EQ(value.valueAt(start + 200ms), 1);
    EXPECT_FALSE(value.isMovingAt(start + 200ms));

    // Turning back half-way starts from the value shown, not from the old target.
    value.animateTo(0, start + 100ms, 200ms, TimingCurve::linear);
    EXPECT_NEAR(value.valueAt(start + 100ms), 0.6837, 1e-3);
    EXPECT_NEAR(value.valueAt(start + 200ms), 0.6837 / 2, 1e-3);
    value.jumpTo(0.3);
    EXPECT_EQ(value.valueAt(start), 0.3);
    EXPECT_FALSE(value.isMovingAt(start));
}

TEST(AnimatedColor, FadesInFromClearKeepingTheHue) {
    const AnimatedColor::TimePoint start{std::chrono::hours(1)};
    AnimatedColor color(Qt::transparent);
    color.animateTo(QColor(255, 0, 0, 200), start, 200ms, TimingCurve::linear);
    const QColor half = color.valueAt(start + 100ms);
    EXPECT_EQ(half.red(), 255);
    EXPECT_NEAR(half.alpha(), 100, 1);
    EXPECT_EQ(color.valueAt(start + 300ms), QColor(255, 0, 0, 200));
}

}  // namespace
