// Where the application's windows open: inside the work area of the user's screen, frame and all,
// on the small and scaled screens users have (1366x768 and 1920x1080, at 1 and at 1.5, with a
// panel), and where the user last left them on that screen, pulled back in when that place is
// no longer inside (a smaller screen, a panel added).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Nuvlo_Capture/App/WindowPlacement.h"

namespace {

using nuvlo::capture::WindowPlacement;

// A screen of `width` x `height` device pixels at `scale`, in logical pixels, less a panel of
// 24 device pixels at the top.
QRect workAreaOf(int width, int height, double scale) {
    const int panel = int(24 / scale + 0.5);
    return QRect(0, panel, int(width / scale), int(height / scale) - panel);
}

TEST(WindowPlacement, EveryWindowFitsTheWorkAreaWithItsFrameOnSmallAndScaledScreens) {
    struct Window {
        const char* name;
        QSize wanted;
        QSize minimum;
    };
    const Window windows[] = {{"AI session", {480, 700}, {380, 420}}, {"onboarding", {800, 500}, {800, 500}},
                              {"settings", {720, 480}, {560, 360}}, {"permission", {350, 400}, {350, 400}}};
    struct Screen {
        int width, height;
        double scale;
    };
    const Screen screens[] = {{1366, 768, 1.0}, {1366, 768, 1.5}, {1920, 1080, 1.0}, {1920, 1080, 1.5}};
    const QMargins frame = WindowPlacement::assumedFrame();
    for (const Screen& screen : screens) {
        const QRect area = workAreaOf(screen.width, screen.height, screen.scale);
        for (const Window& window : windows) {
            SCOPED_TRACE(std::string(window.name) + " on " + std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                         " at " + std::to_string(screen.scale));
            const QRect placed = WindowPlacement::place(window.wanted, window.minimum, area, frame, std::nullopt);
            EXPECT_TRUE(area.contains(placed.marginsAdded(frame))) << "reaches out of the work area";
            // As wanted where it fits; otherwise as large as the area leaves.
            const QSize room = area.marginsRemoved(frame).size();
            EXPECT_EQ(placed.width(), std::min(window.wanted.width(), room.width()));
            EXPECT_EQ(placed.height(), std::min(window.wanted.height(), room.height()));
            // Centred where it fits.
            if (placed.size() == window.wanted) {
                EXPECT_LE(std::abs(placed.center().x() - area.marginsRemoved(frame).center().x()), 1);
            }
        }
    }
    // The case users met: the AI window at 1.5 on 1080 pixels had its bottom off the screen.
    const QRect scaled = workAreaOf(1920, 1080, 1.5);
    const QRect session = WindowPlacement::place({480, 700}, {380, 420}, scaled, frame, std::nullopt);
    EXPECT_LE(session.bottom(), scaled.bottom());
    EXPECT_GE(session.top() - frame.top(), scaled.top());
}

TEST(WindowPlacement, ARememberedPlaceIsKeptWhereItFitsAndPulledInWhereNot) {
    const QRect area(0, 24, 1920, 1056);
    const QMargins frame(2, 30, 2, 2);
    struct Case {
        const char* name;
        QRect remembered;
        QRect placed;
    };
    const Case cases[] = {
        {"inside: kept, size and all", {100, 200, 600, 700}, {100, 200, 600, 700}},
        {"off the right edge: moved in", {1700, 200, 600, 700}, {1318, 200, 600, 700}},
        {"above the panel: moved below it with its title bar", {300, 0, 600, 700}, {300, 54, 600, 700}},
        {"taller than the area: shrunk and moved in", {300, 100, 600, 2000}, {300, 54, 600, 1024}},
        {"smaller than the least: grown to it", {300, 100, 100, 100}, {300, 100, 380, 420}},
        {"left of the screen (another monitor's place)", {-1500, 300, 600, 700}, {2, 300, 600, 700}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowPlacement::place({480, 700}, {380, 420}, area, frame, c.remembered), c.placed) << c.name;
    }
    // A remembered place is written and read back; anything else is no place.
    EXPECT_EQ(WindowPlacement::fromText(WindowPlacement::text({-5, 40, 600, 700})), QRect(-5, 40, 600, 700));
    for (const char* text : {"", "1 2 3", "1 2 0 4", "1 2 3 4 5", "a b c d", "1 2 3 -4"}) {
        EXPECT_FALSE(WindowPlacement::fromText(text)) << text;
    }
}

}  // namespace
