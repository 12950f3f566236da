#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "FakeDesktopPortal.h"
#include "FakeKWinScreenShot.h"
#include "PlatformGui/Backends/WaylandScreenCapture.h"
#include "PlatformGui/PlatformGuiError.h"
#include "support/RunTask.h"

// KWin's screenshot interface per screen, as the Plasma session's capture uses it (KWin 6 cannot
// run on the test machines, which have no graphics device; KWin 5.27's session runs it for real).

namespace {

using namespace nuvlo::platformgui;
using nuvlo::platformgui::testing::FakeDesktopPortal;
using nuvlo::platformgui::testing::FakeKWinScreenShot;
using nuvlo::testing::runTask;

// A picture whose every pixel names its place, so that a pixel moved, dropped or resampled shows.
QImage placePicture(QSize size, int salt) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, ((x >> 8) & 7) | ((y >> 8) & 7) << 3 | salt << 6));
    }
    return image;
}

class KWinScreenShotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
            << "DBUS_SESSION_BUS_ADDRESS is unset: start a private session bus (scripts/lib/services.sh)";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the session bus cannot be reached";
        kwin = std::make_unique<FakeKWinScreenShot>();
        ASSERT_TRUE(kwin->isRegistered()) << "the fake KWin's name is taken";
        ASSERT_TRUE(folder.isValid());
        portal = std::make_unique<FakeDesktopPortal>(folder.path(), false);
        ASSERT_TRUE(portal->isRegistered());
    }
    std::vector<MonitorImage> capture(const std::vector<WaylandOutput>& outputs) {
        WaylandScreenCapture screenCapture(QDBusConnection::sessionBus(), FakeDesktopPortal::kService, [outputs] { return outputs; });
        screenCapture.setOutputPixels(WaylandScreenCapture::OutputPixels::kwinScreenshot);
        screenCapture.setCompositorScreenshotService(QString::fromLatin1(FakeKWinScreenShot::kService));
        return runTask(screenCapture.captureMonitors());
    }

    std::unique_ptr<FakeKWinScreenShot> kwin;
    QTemporaryDir folder;
    std::unique_ptr<FakeDesktopPortal> portal;
};

// Three outputs at 1, 1.5 and 2, and one at 1.75 whose size in points is not whole (1920 pixels
// are 1097.14 points, laid out as 1097): each output's picture is its own pixels, never the
// portal's one picture at the greatest scale, and its density reaches its last pixel.
TEST_F(KWinScreenShotTest, EachScreenComesAtItsOwnPixelsWithoutThePortal) {
    const std::vector<WaylandOutput> outputs{{nullptr, "Virtual-0", QRect(0, 0, 1280, 720), 1.0},
                                             {nullptr, "Virtual-1", QRect(1280, 0, 1280, 720), 1.5},
                                             {nullptr, "Virtual-2", QRect(2560, 0, 960, 540), 2.0},
                                             {nullptr, "Virtual-3", QRect(3520, 0, 1097, 617), 1.75}};
    const QSize pixels[] = {{1280, 720}, {1920, 1080}, {1920, 1080}, {1920, 1080}};
    for (std::size_t i = 0; i < outputs.size(); ++i) kwin->screens.insert(outputs[i].name, placePicture(pixels[i], int(i)));

    const std::vector<MonitorImage> monitors = capture(outputs);
    ASSERT_EQ(monitors.size(), outputs.size());
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        SCOPED_TRACE(outputs[i].name.toStdString());
        EXPECT_EQ(monitors[i].name, outputs[i].name);
        EXPECT_EQ(monitors[i].geometry, outputs[i].logical);
        EXPECT_EQ(monitors[i].image, kwin->screens.value(outputs[i].name));
        EXPECT_DOUBLE_EQ(monitors[i].devicePixelRatio, double(pixels[i].width()) / outputs[i].logical.width());
        // The output's far edge in points is its last pixel's far edge.
        EXPECT_EQ(std::floor(outputs[i].logical.width() * monitors[i].devicePixelRatio + 1.0 / 64), pixels[i].width());
    }
    const auto calls = kwin->calls();
    ASSERT_EQ(calls.size(), outputs.size());
    for (const auto& call : calls) EXPECT_EQ(call.options.value("include-cursor"), QVariant(false)) << call.screen.toStdString();
    EXPECT_TRUE(portal->record().screenshotOptions.empty()) << "the portal was asked as well";
}

TEST_F(KWinScreenShotTest, AProgramKWinRefusesGetsThePortalsPictureAndAShortPictureFails) {
    const std::vector<WaylandOutput> outputs{{nullptr, "Virtual-0", QRect(0, 0, 400, 300), 2.0}};
    kwin->screens.insert("Virtual-0", placePicture({800, 600}, 1));
    portal->picture = placePicture({800, 600}, 2);

    // No desktop entry asks KWin for the interface: the portal's picture, as before.
    kwin->refuse = true;
    std::vector<MonitorImage> monitors = capture(outputs);
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].image, portal->picture);
    EXPECT_EQ(portal->record().screenshotOptions.size(), 1u);

    // A picture that comes short is never shown as the screen.
    kwin->refuse = false;
    kwin->writeShort = true;
    std::optional<PlatformGuiError::Code> failure;
    try {
        capture(outputs);
    } catch (const PlatformGuiError& error) {
        failure = error.code();
        EXPECT_NE(std::string(error.what()).find("came short"), std::string::npos) << error.what();
    }
    EXPECT_EQ(failure, PlatformGuiError::Code::captureFailed);

    // A screen KWin does not know (the layout changed meanwhile) fails the capture too.
    kwin->writeShort = false;
    failure.reset();
    try {
        capture({{nullptr, "Gone-1", QRect(0, 0, 400, 300), 2.0}});
    } catch (const PlatformGuiError& error) {
        failure = error.code();
    }
    EXPECT_EQ(failure, PlatformGuiError::Code::captureFailed);
}

}  // namespace
