#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>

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
            // The server's pixels, whatever factor Qt scales its points by (QT_SCALE_FACTOR=1.5
            // makes the 1280x1024 screen 853x683 points): each test monitor is a whole X screen.
            const xcb_screen_t* root = nuvlo::testing::xcbRoots(nuvlo::testing::qtXcbConnection())[std::size_t(regions[i].rootIndex)];
            EXPECT_EQ(monitor.image.size(), QSize(root->width_in_pixels, root->height_in_pixels));
            EXPECT_EQ(monitor.devicePixelRatio, monitor.screen->devicePixelRatio());
            EXPECT_EQ(nuvlo::testing::patternMismatches(monitor.image, regions[i].rootIndex, regions[i].native.topLeft()), 0)
                << monitor.name.toStdString();
        }
        // Two monitors on two different root windows, each with its own picture.
        EXPECT_NE(regions[0].rootIndex, regions[1].rootIndex);
    }
}

// Fills every root window with one colour and waits until the server has drawn it.
void paintRootsPlain(std::uint32_t color) {
    xcb_connection_t* connection = nuvlo::testing::qtXcbConnection();
    for (const xcb_screen_t* screen : nuvlo::testing::xcbRoots(connection)) {
        const xcb_gcontext_t gc = xcb_generate_id(connection);
        xcb_create_gc(connection, gc, screen->root, XCB_GC_FOREGROUND, &color);
        const xcb_rectangle_t all{0, 0, screen->width_in_pixels, screen->height_in_pixels};
        xcb_poly_fill_rectangle(connection, screen->root, gc, 1, &all);
        xcb_free_gc(connection, gc);
    }
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

bool allPixels(const QImage& image, QRgb color) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) != (color & 0xFFFFFF)) return false;
        }
    }
    return true;
}

// The segments are kept between captures; a picture still held is never written over.
TEST(X11ScreenCapture, AKeptSegmentIsWrittenAgainOnlyOnceItsPicturesAreGone) {
    nuvlo::testing::paintPatternOnRoots();
    const auto regions = X11ScreenCapture::applicationMonitors(nuvlo::testing::qtXcbConnection());
    X11ScreenCapture capture;
    auto held = runTask(capture.captureMonitors());
    ASSERT_TRUE(capture.usedSharedMemory());
    EXPECT_EQ(capture.keptSegmentCount(), held.size());

    constexpr QRgb kPlain = 0x204060;
    paintRootsPlain(kPlain);
    auto second = runTask(capture.captureMonitors());
    std::vector<const uchar*> secondBits;
    for (std::size_t i = 0; i < second.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(allPixels(second[i].image, kPlain));
        EXPECT_NE(second[i].image.constBits(), held[i].image.constBits());
        EXPECT_EQ(nuvlo::testing::patternMismatches(held[i].image, regions[i].rootIndex, regions[i].native.topLeft()), 0);
        secondBits.push_back(second[i].image.constBits());
    }
    EXPECT_EQ(capture.keptSegmentCount(), second.size());  // the held pictures' segments were let go

    // Once the pictures are gone their segments take the next capture.
    second.clear();
    nuvlo::testing::paintPatternOnRoots();
    auto third = runTask(capture.captureMonitors());
    for (std::size_t i = 0; i < third.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(third[i].image.constBits(), secondBits[i]);
        EXPECT_EQ(nuvlo::testing::patternMismatches(third[i].image, regions[i].rootIndex, regions[i].native.topLeft()), 0);
    }
}

// Prepared before the first capture, a segment per monitor waits attached, written once on both
// sides and cleared (no picture nobody asked for is kept); the capture is read into it, exactly,
// and preparing again makes nothing new.
TEST(X11ScreenCapture, PreparedSegmentsAreWrittenOnceAndTheFirstCaptureReadsIntoThem) {
    nuvlo::testing::paintPatternOnRoots();
    const auto regions = X11ScreenCapture::applicationMonitors(nuvlo::testing::qtXcbConnection());
    X11ScreenCapture capture;
    const auto prepared = capture.prepare();
    ASSERT_EQ(prepared.size(), regions.size());
    std::size_t screenBytes = 0;
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        EXPECT_TRUE(prepared[i].image.isNull());
        EXPECT_EQ(prepared[i].screen, regions[i].screen);
        EXPECT_EQ(prepared[i].geometry, regions[i].logical);
        screenBytes += std::size_t(regions[i].native.width()) * std::size_t(regions[i].native.height()) * 4;
    }
    EXPECT_EQ(capture.keptSegmentCount(), regions.size());
    EXPECT_GE(capture.keptResidentBytes(), screenBytes);
    capture.prepare();  // prepared again: the same segments
    EXPECT_EQ(capture.keptSegmentCount(), regions.size());

    auto first = runTask(capture.captureMonitors());
    EXPECT_TRUE(capture.usedSharedMemory());
    EXPECT_EQ(capture.keptSegmentCount(), regions.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(nuvlo::testing::patternMismatches(first[i].image, regions[i].rootIndex, regions[i].native.topLeft()), 0);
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
