#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "SessionHelper.h"
#include "Nuvlo_Capture/CaptureStore.h"
#include "Nuvlo_Capture/Overlay/CaptureOverlayView.h"
#include "Nuvlo_Capture/Overlay/CaptureOverlayWindow.h"
#include "Nuvlo_Capture/Overlay/CopyDoneCard.h"  // CaptureStore.h needs it complete
#include "NuvloRuntime/ManualClock.h"
#include "PlatformGui/Backends/WaylandGlobalShortcuts.h"
#include "PlatformGui/Backends/WaylandOutputPlacement.h"
#include "PlatformGui/Backends/WaylandScreenCapture.h"
#include "PlatformGui/Clipboard/QtClipboard.h"
#include "PlatformGui/PlatformGuiError.h"
#include "PlatformGui/PlatformServices.h"
#include "support/PatternWindow.h"
#include "support/RunTask.h"

// Runs in the headless sway session scripts/test starts (scripts/lib/services.sh start_sway):
// two outputs, HEADLESS-1 of 1280x720 and HEADLESS-2 of 1024x768 beside it, the desktop portal
// with its wlroots backend on the session's bus. Without that session every test fails.

namespace {

using namespace nuvlo::capture;
using nuvlo::platformgui::MonitorImage;
using nuvlo::platformgui::PlatformGuiError;
using nuvlo::platformgui::WaylandScreenCapture;
using nuvlo::testing::PatternWindow;
using nuvlo::testing::runTask;

const QSize kOutputSizes[] = {QSize(1280, 720), QSize(1024, 768)};

// A picture different on each output and at each pixel, so a capture from the wrong output or
// place, or a window that does not cover its output exactly, shows.
QRgb patternPixel(int output, int x, int y) { return qRgb(x % 251, y % 241, (x / 251 + 7 * (y / 241) + 97 * output) % 256); }

QImage patternImage(int output, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) line[x] = patternPixel(output, x, y);
    }
    return image;
}

bool near(QRgb actual, QRgb expected, int tolerance) {
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

int patternMismatches(const QImage& image, int output, QPoint origin) {
    int mismatches = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!near(image.pixel(x, y), patternPixel(output, origin.x() + x, origin.y() + y), 0)) ++mismatches;
        }
    }
    return mismatches;
}

// The application's outputs in the compositor's order of names (HEADLESS-1, HEADLESS-2).
std::vector<QScreen*> outputs() {
    auto screens = QGuiApplication::screens();
    std::vector<QScreen*> sorted(screens.begin(), screens.end());
    std::sort(sorted.begin(), sorted.end(), [](QScreen* a, QScreen* b) { return a->name() < b->name(); });
    return sorted;
}

int outputIndex(const QScreen* screen) {
    const auto all = outputs();
    return int(std::find(all.begin(), all.end(), screen) - all.begin());
}

// What the compositor shows on an output now, read by the desktop's own capture tool.
QImage outputOnScreen(const QString& name) { return QImage::fromData(nuvlo::testing::runHelper("grim", {"-o", name, "-"}), "PNG"); }

void saveScreenshot(const QImage& image, const QString& name) {
    const QString folder = QStringLiteral(NUVLO_BUILD_DIR "/screenshots/PlatformGui-wayland");
    QDir().mkpath(folder);
    image.save(folder + '/' + name + ".png");
}

class FakePostStore final : public CapturePoster {
public:
    QCoro::Task<void> post(std::string, std::vector<QImage>, nuvlo::core::WorkspaceData, nuvlo::core::GroupData) override { co_return; }
};
class FakeAppStore final : public CaptureDestination {
public:
    std::optional<nuvlo::core::WorkspaceData> currentWorkspace() const override { return nuvlo::core::WorkspaceData{}; }
    std::optional<nuvlo::core::GroupData> currentGroup() const override { return nuvlo::core::GroupData{}; }
};
class FakeWindowManager final : public CaptureWindowOpener {
public:
    void open(AppWindow) override {}
};

class WaylandSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QGuiApplication::platformName().startsWith("wayland"))
            << "these tests need Qt's Wayland platform in a Wayland session (scripts/lib/services.sh start_sway)";
        const auto all = outputs();
        ASSERT_EQ(all.size(), 2u) << "the session should show two outputs";
        for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i]->geometry().size(), kOutputSizes[i]) << all[i]->name().toStdString();
        for (std::size_t i = 0; i < all.size(); ++i) {
            auto window = std::make_unique<PatternWindow>([i](QSize pixels) { return patternImage(int(i), pixels); });
            window->setScreen(all[i]);
            window->showFullScreen();
            ASSERT_TRUE(nuvlo::platformgui::showFullScreenOnOutput(window.get(), all[i]));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            patterns.push_back(std::move(window));
        }
        // Until the compositor has shown the windows' first frames.
        const bool shown = QTest::qWaitFor(
            [&] {
                for (std::size_t i = 0; i < all.size(); ++i) {
                    if (outputOnScreen(all[i]->name()).pixel(500, 300) != patternPixel(int(i), 500, 300)) return false;
                }
                return true;
            },
            5000);
        if (!shown) {
            for (QScreen* screen : all) saveScreenshot(outputOnScreen(screen->name()), "pattern-not-shown-" + screen->name());
        }
        ASSERT_TRUE(shown) << "the pattern windows did not show (screenshots in build/screenshots/PlatformGui-wayland)";
    }
    void TearDown() override {
        patterns.clear();
        QTest::qWait(50);
    }

    std::vector<std::unique_ptr<PatternWindow>> patterns;
};

TEST_F(WaylandSessionTest, ThePortalFreezesEveryOutputAtItsOwnSizeWithItsOwnPixels) {
    WaylandScreenCapture capture;
    const std::vector<MonitorImage> monitors = runTask(capture.captureMonitors());
    ASSERT_EQ(monitors.size(), 2u);
    for (const MonitorImage& monitor : monitors) {
        SCOPED_TRACE(monitor.name.toStdString());
        ASSERT_TRUE(monitor.screen);
        const int output = outputIndex(monitor.screen);
        EXPECT_EQ(monitor.geometry, monitor.screen->geometry());
        ASSERT_EQ(monitor.image.size(), kOutputSizes[output]);
        EXPECT_EQ(patternMismatches(monitor.image, output, {0, 0}), 0);
        saveScreenshot(monitor.image, "frozen-" + monitor.name);
    }
}

TEST_F(WaylandSessionTest, OverlaysCoverEachOutputWithItsFrozenPictureAndCopyExactPixels) {
    WaylandScreenCapture capture;
    nuvlo::platformgui::QtClipboard clipboard;
    nuvlo::runtime::ManualClock clock;
    FakePostStore postStore;
    FakeAppStore appStore;
    FakeWindowManager windowManager;
    CaptureStore store(capture, clipboard, clock, QDBusConnection::sessionBus());
    store.setStores(&postStore, &appStore, &windowManager);

    runTask(store.capture());
    ASSERT_EQ(store.windows().size(), 2u);
    for (CaptureOverlayWindow* window : store.windows()) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const MonitorImage& monitor = window->view().monitor();
        SCOPED_TRACE(monitor.name.toStdString());
        ASSERT_TRUE(monitor.screen);
        EXPECT_EQ(window->windowHandle()->screen(), monitor.screen.data());
        EXPECT_EQ(window->size(), monitor.screen->geometry().size());
        // On the overlay layer where the compositor has one, else full screen.
        EXPECT_TRUE(window->onOverlayLayer() || QTest::qWaitFor([&] { return window->windowState().testFlag(Qt::WindowFullScreen); }, 5000));
        EXPECT_EQ(patternMismatches(monitor.image, outputIndex(monitor.screen), {0, 0}), 0);
    }
    // From here on only the overlays can show the pattern.
    for (auto& pattern : patterns) pattern->setPlain();

    // The compositor gives the keyboard to one overlay; the selection is made there.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::any_of(store.windows().begin(), store.windows().end(),
                               [](CaptureOverlayWindow* window) { return window->windowHandle() == QGuiApplication::focusWindow(); });
        },
        5000))
        << "no overlay has the keyboard";
    CaptureOverlayWindow* focused = *std::find_if(store.windows().begin(), store.windows().end(), [](CaptureOverlayWindow* window) {
        return window->windowHandle() == QGuiApplication::focusWindow();
    });
    CaptureOverlayView& view = focused->view();
    const int output = outputIndex(view.monitor().screen);
    const QString outputName = view.monitor().name;
    QTest::mousePress(&view, Qt::LeftButton, {}, {300, 200});
    for (int i = 1; i <= 5; ++i) QTest::mouseMove(&view, QPoint(300, 200) + (QPoint(100, 50) - QPoint(300, 200)) * i / 5);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, {100, 50});
    // The pixels under the press and under the release both in it.
    ASSERT_EQ(view.selection(), QRectF(100, 50, 201, 151));

    // On screen: the output shows its frozen pixels, clear inside the selection, dimmed outside.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage shown = outputOnScreen(outputName);
            return near(shown.pixel(200, 125), patternPixel(output, 200, 125), 0) &&
                   near(shown.pixel(700, 500), qRgb(qRed(patternPixel(output, 700, 500)) / 2, qGreen(patternPixel(output, 700, 500)) / 2,
                                                    qBlue(patternPixel(output, 700, 500)) / 2),
                        2);
        },
        5000))
        << "the overlay on " << outputName.toStdString() << " does not show that output's frozen picture";
    saveScreenshot(outputOnScreen(outputName), "selection-" + outputName);
    for (QScreen* screen : outputs()) {
        if (screen->name() != outputName) saveScreenshot(outputOnScreen(screen->name()), "other-" + screen->name());
    }

    // Ctrl+C typed on the session's keyboard copies the selection and ends the capture; another
    // program reads exactly the selected pixels from the clipboard.
    // The virtual keyboard's key map reaches the application first; the pause lets it settle
    // before the keys that use it.
    nuvlo::testing::runHelper("wtype", {"-s", "300", "-M", "ctrl", "-s", "50", "c", "-m", "ctrl"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.windows().empty(); }, 5000));
    const QImage pasted = QImage::fromData(nuvlo::testing::pastedPNG(), "PNG");
    ASSERT_EQ(pasted.size(), QSize(201, 151));
    EXPECT_EQ(patternMismatches(pasted, output, {100, 50}), 0);
}

TEST_F(WaylandSessionTest, TheLoaderPicksTheWaylandBackendWithTheDesktopShortcutFallback) {
    auto services = nuvlo::platformgui::loadPlatformServices();
    EXPECT_EQ(services.session, nuvlo::platformgui::SessionKind::wayland);
    EXPECT_NE(dynamic_cast<WaylandScreenCapture*>(services.screenCapture.get()), nullptr);
    auto* shortcuts = dynamic_cast<nuvlo::platformgui::WaylandGlobalShortcuts*>(services.hotkey.get());
    ASSERT_NE(shortcuts, nullptr);
    // The wlroots portal has no shortcut portal: the capture runs from a desktop shortcut.
    EXPECT_EQ(shortcuts->desktopShortcutCommand(), "nuvlo-capture --capture");
    try {
        shortcuts->grab({'A', Qt::ControlModifier | Qt::ShiftModifier});
        ADD_FAILURE() << "a shortcut the desktop cannot give was taken as granted";
    } catch (const PlatformGuiError& error) {
        EXPECT_EQ(error.code(), PlatformGuiError::Code::unsupportedSession);
    }
    // No tray host runs in this session: the program goes on without a tray.
    EXPECT_FALSE(services.tray->isAvailable());
}

}  // namespace
