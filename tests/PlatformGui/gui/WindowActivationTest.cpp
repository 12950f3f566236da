#include <gtest/gtest.h>

#include <optional>

#include "PlatformGui/Activation/WindowActivation.h"

namespace {

using nuvlo::platformgui::startupTimeOf;

// Launchers write the time of the click that started the program at the end of the startup ID;
// whatever else the ID holds (host names, counters, other digits) is not a time.
TEST(WindowActivation, TheStartupTimeIsTheDecimalAfterTheLastTimeMark) {
    struct Case {
        const char* id;
        std::optional<std::uint32_t> time;
    };
    const Case cases[] = {
        {"openbox/xterm/1234-0-host_TIME5678", 5678u},
        {"kde-launcher_TIME42_TIME4294967295", 4294967295u},
        {"gnome-shell/firefox/2-3-host_TIME0", std::nullopt},  // zero is "now": no time given
        {"host_TIME4294967296", std::nullopt},                 // beyond a server time
        {"host_TIME12a", std::nullopt},
        {"host_TIME", std::nullopt},
        {"host-1234", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(startupTimeOf(c.id), c.time) << c.id;
}

}  // namespace
