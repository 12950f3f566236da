#include <gtest/gtest.h>

#include "PlatformGui/Backends/X11ScreenAccess.h"
#include "PlatformGui/x11/X11Pattern.h"

namespace {

TEST(X11ScreenAccess, TheTestServerLetsUsReadTheScreen) {
    EXPECT_TRUE(nuvlo::platformgui::x11CanReadScreen(nuvlo::testing::qtXcbConnection()));
    EXPECT_TRUE(nuvlo::platformgui::x11CanReadScreen());
}

}  // namespace
