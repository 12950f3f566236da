#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "support/RunTask.h"
#include "PlatformGui/x11/X11Pattern.h"
#include "PlatformGui/Backends/X11ScreenCapture.h"
#include "PlatformGui/PlatformGuiError.h"
#include "PlatformGui/PlatformServices.h"

namespace {

using namespace nuvlo::platformgui;
using nuvlo::testing::runTask;

TEST(X11ScreenCapture, TheX11SessionGetsTheX11Backend) {
    auto services = loadPlatformServices();
    ASSERT_EQ(services.session, SessionKind::x11);
    EXPECT_NE(dynamic_cast<X11ScreenCapture*>(services.screenCapture.get()), nullptr);
}

TEST(X11ScreenCapture, ReadsEveryMonitorAtNativeSizePixelExact) {
    ASSERT_GE(QGuiApplication::screens().size(), 2) << "the X server should show two monitors";
    nuvlo::testing::paintPatternOnRoots();
    const auto regions = X11ScreenCapture::applicationMonitors(nuvlo::testing::qtXcbConnection());
    for (const bool sharedMemory : {true, false}) {
        SCOPED_TRACE(sharedMemory ? "shared memory" : "plain GetImage");
        X11ScreenCapture capture;
        capture.setSharedMemoryAllowed(sharedMemory);
        const auto monitors = runTask(capture.captureMonitors());
        EXPECT_EQ(capture.usedSharedMemory(), sharedMemory);
        ASSERT_EQ(monitors.size(), std::size_t(QGuiApplication::screens().size()));
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            const MonitorImage& monitor = monitors[i];
            ASSERT_TRUE(monitor.screen);
            EXPECT_EQ(monitor.screen, QGuiApplication::screens()[qsizetype(i)]);
            EXPECT_EQ(monitor.geometry, monitor.screen->geometry());
            EXPECT_EQ(monitor.image.size(), monitor.screen->geometry().size() * monitor.devicePixelRatio);
            EXPECT_EQ(nuvlo::testing::patternMismatches(monitor.image, regions[i].rootIndex, regions[i].native.topLeft()), 0)
                << monitor.name.toStdString();
        }
        // Two monitors on two different root windows, each with its own picture.
        EXPECT_NE(regions[0].rootIndex, regions[1].rootIndex);
    }
}

TEST(X11ScreenCapture, AMonitorThatCannotBeReadFailsTheWholeCapture) {
    auto regions = X11ScreenCapture::applicationMonitors(nuvlo::testing::qtXcbConnection());
    ASSERT_GE(regions.size(), 2u);
    regions[1].native.translate(5000, 0);  // beyond its root window
    for (const bool sharedMemory : {true, false}) {
        X11ScreenCapture capture(nullptr, [&] { return regions; });
        capture.setSharedMemoryAllowed(sharedMemory);
        try {
            runTask(capture.captureMonitors());
            ADD_FAILURE() << "a capture with an unreadable monitor succeeded";
        } catch (const PlatformGuiError& error) {
            EXPECT_EQ(error.code(), PlatformGuiError::Code::captureFailed);
        }
    }
}

}  // namespace
