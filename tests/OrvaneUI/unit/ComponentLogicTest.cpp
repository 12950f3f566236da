#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "OrvaneUI/Buttons/CircularProgressView.h"
#include "OrvaneUI/Layout/LayoutValues.h"
#include "OrvaneUI/Desktop/SettingsLinks.h"
#include "OrvaneUI/Desktop/WindowHelpers.h"

namespace {

using namespace orvane::ui;

std::vector<int> countTo(ProgressCountUp& countUp) {
    std::vector<int> seen;
    while (countUp.isRunning()) {
        countUp.tick();
        seen.push_back(countUp.value());
    }
    return seen;
}

TEST(ProgressCountUp, FiftyStepsFromThePercentageReached) {
    ProgressCountUp countUp;
    countUp.start(0, 0.5);
    const auto rise = countTo(countUp);
    ASSERT_EQ(rise.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(rise[static_cast<std::size_t>(i)], i + 1);

    countUp.start(0, 0.25);
    EXPECT_EQ(countTo(countUp).back(), 25);
    // On to the full circle: counts on from 25.
    countUp.start(countUp.value(), 1.0);
    const auto more = countTo(countUp);
    EXPECT_EQ(more.size(), 50u);
    EXPECT_EQ(more.front(), 26);
    EXPECT_EQ(more.back(), 100);

    // A falling progress counts down to its target.
    countUp.start(countUp.value(), 0.3);
    const auto fall = countTo(countUp);
    EXPECT_EQ(fall.size(), 50u);
    EXPECT_EQ(fall.back(), 30);
    // No change: one tick and done.
    countUp.start(30, 0.3);
    EXPECT_EQ(countTo(countUp), std::vector<int>{30});
}

TEST(IndeterminateRing, TurnsOncePerPeriodAndBreathes) {
    struct Case {
        double elapsed;
        double degree;
        double trim;
    };
    const Case cases[] = {
        {0.0, 0, 0},
        {0.4, 180, 0.19},   // half a turn; the trim half-way on its ease-in-out leg
        {0.8, 0, 0.38},     // a full turn; the arc at its shortest (0.58 to 0.62)
        {1.2, 180, 0.19},   // growing back
        {1.6, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        const auto pose = IndeterminateRingPose::at(c.elapsed);
        EXPECT_NEAR(pose.degree, c.degree, 1e-6);
        EXPECT_NEAR(pose.trimLength, c.trim, 1e-6);
    }
}

TEST(HeroConfiguration, PresetsAndEnvironmentDefaults) {
    const auto& standard = HeroConfiguration::standard();
    EXPECT_EQ(standard.thumbnailScalingFactor, 1.5);
    EXPECT_EQ(standard.aspectRatio, 1.5);  // the reference size's ratio, not the square thumbnail's
    EXPECT_EQ(standard.thumbnailSize, QSizeF(350, 350));
    EXPECT_EQ(standard.verticalSeparation, 30);
    EXPECT_EQ(standard.modalSize, QSizeF(600, 400));
    EXPECT_EQ(HeroConfiguration::wide().thumbnailScalingFactor, 1.5);
    EXPECT_EQ(HeroConfiguration::wide().modalSize, QSizeF(600, 800));
    EXPECT_EQ(HeroConfiguration::compact().thumbnailScalingFactor, 1.5);
    EXPECT_EQ(HeroConfiguration::compact().thumbnailRadius, 0);
    EXPECT_EQ(HeroConfigKey::defaultValue(), standard);
    EXPECT_EQ(ModalTransitionKey::defaultValue(), 0);
    EXPECT_EQ(ContainerWidthKey::defaultValue(), 0);
}

TEST(SettingsLinks, PaneAndAnchor) {
    struct Case {
        OpenSettingsType settings;
        const char* link;
    };
    const Case cases[] = {
        {SecuritySettings{SecuritySettingsType::screenCpature},
         "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"},
        {AccessibilitySettings{AccessibilitySettingsType::main},
         "x-apple.systempreferences:com.apple.preference.universalaccess"},
        {AccessibilitySettings{AccessibilitySettingsType::mouseAndTrackpad},
         "x-apple.systempreferences:com.apple.preference.universalaccess?Mouse"},
        {SecuritySettings{SecuritySettingsType::main}, "x-apple.systempreferences:com.apple.preference.security"},
        {SecuritySettings{SecuritySettingsType::diagnosticsAndUsage},
         "x-apple.systempreferences:com.apple.preference.security?Privacy_Diagnostics"},
        {NotificationSettings{"com.example.app"}, "x-apple.systempreferences:com.apple.preference.notifications"},
        {NotificationSettings{}, "x-apple.systempreferences:com.apple.preference.notifications"},
    };
    for (const Case& c : cases) EXPECT_EQ(settingsLink(c.settings), c.link);
}

TEST(SettingsLinks, PreviewsOnlyForTheExactValueOne) {
    struct Case {
        const char* value;
        bool previews;
    };
    const Case cases[] = {{"1", true}, {"true", false}, {"01", false}, {"", false}, {nullptr, false}};
    for (const Case& c : cases) {
        if (c.value != nullptr) {
            setenv("XCODE_RUNNING_FOR_PREVIEWS", c.value, 1);
        } else {
            unsetenv("XCODE_RUNNING_FOR_PREVIEWS");
        }
        EXPECT_EQ(isRunningForPreviews(), c.previews) << (c.value ? c.value : "(unset)");
    }
    unsetenv("XCODE_RUNNING_FOR_PREVIEWS");
    bool reported = true;
    int calls = 0;
    subscribeKeyboardPresence([&](bool present) {
        reported = present;
        ++calls;
    });
    EXPECT_FALSE(reported);
    EXPECT_EQ(calls, 1);
}

TEST(ActivationPolicy, AccessoryOnceNoCountingWindowIsLeft) {
    const WindowFacts counting{true, true, true};
    struct Case {
        const char* name;
        std::vector<WindowFacts> windows;
        ActivationPolicy expected;
    };
    const Case cases[] = {
        {"none left", {}, ActivationPolicy::accessory},
        {"one counting window", {counting}, ActivationPolicy::regular},
        {"without identifier", {{false, true, true}}, ActivationPolicy::accessory},
        {"cannot become key", {{true, false, true}}, ActivationPolicy::accessory},
        {"hidden", {{true, true, false}}, ActivationPolicy::accessory},
        {"one of two", {{true, true, false}, counting}, ActivationPolicy::regular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(activationPolicyAfterClose(c.windows, ActivationPolicy::regular), c.expected);
    }
    // With a counting window the policy is left as it was.
    EXPECT_EQ(activationPolicyAfterClose({counting}, ActivationPolicy::accessory), ActivationPolicy::accessory);
}

}  // namespace
