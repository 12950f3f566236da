#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QScopeGuard>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "SessionHelper.h"
#include "Nuvlo_Capture/CaptureStore.h"
#include "Nuvlo_Capture/Overlay/CaptureOverlayView.h"
#include "Nuvlo_Capture/Overlay/CaptureOverlayWindow.h"
#include "Nuvlo_Capture/Overlay/CaptureToolbar.h"
#include "Nuvlo_Capture/gnome/GnomeShell.h"
#include "Nuvlo_Capture/Overlay/CopyDoneCard.h"  // CaptureStore.h needs it complete
#include "NuvloRuntime/ManualClock.h"
#include "PlatformGui/Backends/WaylandOutputPlacement.h"
#include "PlatformGui/Backends/WaylandPortalRequest.h"
#include "PlatformGui/Backends/WaylandScreenCapture.h"
#include "PlatformGui/Clipboard/QtClipboard.h"
#include "support/PatternWindow.h"
#include "support/RunTask.h"

// Runs in the headless sway, KWin or GNOME session at whatever display scale it was started with
// (NUVLO_SESSION_SCALE: one factor, or one per output as "1.5,1", which gives GNOME and KWin a
// second output). Qt 6.4 cannot draw a window 1:1 on a fractional output, so the truth is the
// compositor's own picture of each output at the scale it renders the whole desktop's screenshot
// (the greatest output scale): on sway read by its own tool, grim; on GNOME cut from the shell's
// screenshot of the desktop; on KWin cut from the screenshot portal's file as the desktop wrote
// it. The frozen pictures and the copied selection must match it pixel for pixel, at the
// output's real pixel size (never resampled to Qt's ratio, which Qt 6.4 rounds up to 2 on a
// fractional output). With outputs of different scales the selection runs from the first output
// into the second: the capture holds the part on the output where the drag began.

namespace {

using namespace nuvlo::capture;
using namespace std::chrono_literals;
using nuvlo::platformgui::MonitorImage;
using nuvlo::platformgui::WaylandPortalRequest;
using nuvlo::platformgui::WaylandScreenCapture;
using nuvlo::testing::PatternWindow;
using nuvlo::testing::runTask;

// The session's scale of each output, in the compositor's order of names.
std::vector<qreal> sessionScales() {
    const QStringList factors = qEnvironmentVariable("NUVLO_SESSION_SCALE", "1").split(',');
    std::vector<qreal> scales;
    for (const QString& factor : factors) scales.push_back(factor.toDouble());
    if (scales.size() == 1) scales.push_back(scales.front());
    return scales;
}

// sway: grim reads its outputs, wtype types on its keyboard and wl-paste reads its clipboard
// (wlroots' own protocols, which KWin and GNOME do not offer to every program).
bool swaySession() { return qEnvironmentVariable("XDG_CURRENT_DESKTOP") == QLatin1String("sway"); }

// The desktop's screenshot as the portal's backend wrote it, read apart from the capture code.
QImage portalPicture() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    WaylandPortalRequest request(bus);
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                                       "org.freedesktop.portal.Screenshot", "Screenshot");
    call << QString() << QVariantMap{{"handle_token", request.token()}, {"interactive", false}};
    const QDBusMessage reply = bus.call(call);
    if (reply.type() == QDBusMessage::ErrorMessage) throw std::runtime_error("the screenshot portal failed: " + reply.errorMessage().toStdString());
    request.follow(reply.arguments().value(0).value<QDBusObjectPath>().path());
    const auto answer = runTask(request.response(20s));
    if (!answer || answer->response != 0) throw std::runtime_error("the screenshot portal gave no picture");
    const QString path = QUrl(answer->results.value("uri").toString()).toLocalFile();
    QImage picture(path);
    QFile::remove(path);
    return picture.convertToFormat(QImage::Format_RGB32);
}

// The GNOME session's shell, driven as GNOME's own helpers drive it; none elsewhere.
nuvlo::testing::GnomeShell* gnomeShell = nullptr;

// What the compositor shows on an output, at the scale of the desktop's screenshot. GNOME's and
// KWin's screenshots hold the whole desktop: the output's part of it, cut by its place in points
// at the picture's density (the same on every output).
QImage outputAt(const QString& name, qreal scale) {
    if (swaySession()) {
        return QImage::fromData(nuvlo::testing::runHelper("grim", {"-s", QString::number(scale), "-o", name, "-"}), "PNG").convertToFormat(QImage::Format_RGB32);
    }
    const QImage desktop = gnomeShell ? gnomeShell->screenshot() : portalPicture();
    const auto screens = QGuiApplication::screens();
    const auto screen = std::find_if(screens.begin(), screens.end(), [&](QScreen* s) { return s->name() == name; });
    if (screen == screens.end() || desktop.isNull()) return {};
    const QRect layout = (*screen)->virtualGeometry();
    const qreal density = qreal(desktop.width()) / layout.width();
    const QRect place = (*screen)->geometry().translated(-layout.topLeft());
    return desktop.copy(QRectF(QPointF(place.topLeft()) * density, QSizeF(place.size()) * density).toRect());
}

void saveScreenshot(const QImage& image, const QString& name) {
    const QString folder = QStringLiteral(NUVLO_BUILD_DIR "/screenshots/PlatformGui-wayland");
    QDir().mkpath(folder);
    image.save(folder + '/' + name + "-" + qEnvironmentVariable("NUVLO_SESSION_SCALE", "1") + ".png");
}

// What the pattern windows show once only an overlay may show the pattern (PatternWindow::setPlain).
constexpr QRgb kPlainGrey = 0xFF5A5A5A;

// A pattern that names each pixel's place (low bytes of x and y, their high bits in blue) in the
// window's own buffer; on a fractional output the compositor resamples it, and what it then shows
// is the truth.
QRgb placePixel(int x, int y) { return qRgb(x & 0xFF, y & 0xFF, ((x >> 8) & 0x0F) | (((y >> 8) & 0x0F) << 4)); }

// The number of differing pixels; the first difference and the largest channel difference are
// printed to show how far off a wrong capture is.
int mismatches(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size()) return -1;
    int wrong = 0, largest = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            if ((a & 0xFFFFFF) == (e & 0xFFFFFF)) continue;
            if (++wrong == 1) std::printf("first difference at %d,%d: %06x for %06x\n", x, y, a & 0xFFFFFF, e & 0xFFFFFF);
            largest = std::max({largest, std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)), std::abs(qBlue(a) - qBlue(e))});
        }
    }
    if (wrong) std::printf("%d pixels differ, by up to %d\n", wrong, largest);
    return wrong;
}

// The clipboard as the program fills it. On sway the session's own clipboard takes it too (its
// wl-paste reads it back as another program would); elsewhere a program may set the clipboard
// only in answer to the user's own input, which synthetic events are not.
class RecordingClipboard final : public nuvlo::platformgui::Clipboard {
public:
    void setText(const QString& text) override {
        if (swaySession()) session_.setText(text);
    }
    bool setPNG(const QByteArray& png) override {
        png_ = png;
        return !swaySession() || session_.setPNG(png);
    }
    const QByteArray& png() const { return png_; }

private:
    nuvlo::platformgui::QtClipboard session_;
    QByteArray png_;
};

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

std::vector<QScreen*> outputs() {
    auto screens = QGuiApplication::screens();
    std::vector<QScreen*> sorted(screens.begin(), screens.end());
    std::sort(sorted.begin(), sorted.end(), [](QScreen* a, QScreen* b) { return a->name() < b->name(); });
    return sorted;
}

TEST(WaylandScaledCapture, FrozenPicturesCopiesAndOverlaysAreExactAtTheSessionsScale) {
    ASSERT_TRUE(QGuiApplication::platformName().startsWith("wayland")) << "this test needs a headless Wayland session";
    const std::vector<QScreen*> screens = outputs();
    const std::vector<qreal> scales = sessionScales();
    const bool mixed = scales[0] != scales[1];
    const std::size_t outputCount = swaySession() || qEnvironmentVariable("NUVLO_SESSION_SCALE").contains(',') ? 2 : 1;
    ASSERT_EQ(screens.size(), outputCount);
    std::optional<nuvlo::testing::GnomeShell> shell;
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP") == QLatin1String("GNOME")) {
        shell.emplace();
        gnomeShell = &*shell;
        shell->hideOverview();
        // Programs may take screenshots without the portal's dialog, as a user who allowed it once.
        shell->setScreenshotPermission("yes");
    }
    const auto forgetShell = qScopeGuard([] { gnomeShell = nullptr; });
    const qreal pictureScale = *std::max_element(scales.begin(), scales.end());

    std::vector<std::unique_ptr<PatternWindow>> patterns;
    for (QScreen* screen : screens) {
        auto window = std::make_unique<PatternWindow>(&placePixel);
        // Qt gives a window the screen its geometry lies on when it creates it (the first output
        // for the default geometry), and names that output in its full-screen request.
        window->setScreen(screen);
        window->setGeometry(screen->geometry());
        window->showFullScreen();
        ASSERT_TRUE(nuvlo::platformgui::showFullScreenOnOutput(window.get(), screen));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        patterns.push_back(std::move(window));
    }
    // The compositor shows the windows' first frames in its own time (long on a busy machine):
    // wait until each output's own picture is the pattern, not the bare background, whose pixels
    // are all one colour.
    for (QScreen* const& screen : screens) {
        QImage shown;
        const auto showsPattern = [&] {
            shown = outputAt(screen->name(), pictureScale);
            if (shown.isNull()) return false;
            const QRgb corner = shown.pixel(0, 0);
            return shown.pixel(shown.width() / 2, shown.height() / 2) != corner &&
                   shown.pixel(shown.width() - 1, shown.height() - 1) != corner;
        };
        const bool shows = QTest::qWaitFor(showsPattern, 15000);
        if (!shows) saveScreenshot(shown, "scaled-pattern-missing-" + screen->name());
        const QWindow* pattern = patterns[std::size_t(&screen - screens.data())].get();
        ASSERT_TRUE(shows) << "the pattern never showed on " << screen->name().toStdString() << " (its window is on "
                           << (pattern->screen() ? pattern->screen()->name().toStdString() : "no output") << ")";
    }
    QTest::qWait(200);

    // Frozen: each output's picture is the compositor's own pixels of it, none resampled by us.
    WaylandScreenCapture capture;
    const std::vector<MonitorImage> monitors = runTask(capture.captureMonitors());
    ASSERT_EQ(monitors.size(), outputCount);
    for (const MonitorImage& monitor : monitors) {
        SCOPED_TRACE(monitor.name.toStdString());
        const QImage truth = outputAt(monitor.name, pictureScale);
        saveScreenshot(monitor.image, "scaled-frozen-" + monitor.name);
        EXPECT_EQ(monitor.devicePixelRatio, pictureScale);
        EXPECT_EQ(monitor.image.size(), (QSizeF(monitor.geometry.size()) * pictureScale).toSize());
        EXPECT_EQ(mismatches(monitor.image, truth), 0) << monitor.image.width() << "x" << monitor.image.height() << " against "
                                                        << truth.width() << "x" << truth.height();
    }

    // The overlays: a selection in points on the first output, copied.
    RecordingClipboard clipboard;
    nuvlo::runtime::ManualClock clock;
    FakePostStore postStore;
    FakeAppStore appStore;
    FakeWindowManager windowManager;
    CaptureStore store(capture, clipboard, clock, QDBusConnection::sessionBus());
    store.setStores(&postStore, &appStore, &windowManager);
    runTask(store.capture());
    ASSERT_EQ(store.windows().size(), outputCount);
    for (CaptureOverlayWindow* window : store.windows()) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // On the overlay layer where the compositor has one, else full screen.
        EXPECT_TRUE(window->onOverlayLayer() || QTest::qWaitFor([&] { return window->windowState().testFlag(Qt::WindowFullScreen); }, 5000));
    }
    // Only an overlay can show the pattern from here on: a pixel of the plain windows or of the
    // pattern at full brightness shows a part of an output no overlay covers.
    for (auto& pattern : patterns) pattern->setPlain();
    const auto selecting = std::find_if(store.windows().begin(), store.windows().end(),
                                        [&](CaptureOverlayWindow* window) { return window->view().monitor().screen == screens[0]; });
    ASSERT_NE(selecting, store.windows().end());
    CaptureOverlayView& view = (*selecting)->view();
    // Corners on whole pixels at 1, 1.25, 1.5 and 2; with mixed scales from 180 points before the
    // first output's right edge to 120 points into the second output.
    const int edge = screens[0]->geometry().width();
    const QPoint press = mixed ? QPoint(edge - 180, 48) : QPoint(100, 48);
    const QPoint release = mixed ? QPoint(edge + 120, 200) : QPoint(300, 200);
    QTest::mousePress(&view, Qt::LeftButton, {}, press);
    for (int i = 1; i <= 5; ++i) QTest::mouseMove(&view, press + (release - press) * i / 5);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, release);
    ASSERT_EQ(view.selection(), QRectF(QPointF(press), QPointF(release)));
    QTest::qWait(300);

    for (QScreen* screen : screens) {
        SCOPED_TRACE(screen->name().toStdString());
        const QImage shown = outputAt(screen->name(), pictureScale);
        saveScreenshot(shown, "scaled-overlay-" + screen->name());
        const bool holdsSelection = screen == screens[0];
        const qreal reach = (kHandleDiameter / 2 + kFramePadding + 2) * pictureScale;
        const QRectF selected(QPointF(press) * pictureScale, QPointF(release) * pictureScale);
        const QRectF frame = holdsSelection ? selected.adjusted(-reach, -reach, reach, reach) : QRectF();
        QRectF toolbar, readout;
        if (holdsSelection) {
            const QRectF bar(view.toolbar().geometry());
            toolbar = QRectF(bar.topLeft() * pictureScale, bar.size() * pictureScale).adjusted(-4, -4, 4, 4);
            // The selection's size readout beside it.
            const QRectF box = view.sizeReadoutRect();
            readout = QRectF(box.topLeft() * pictureScale, box.size() * pictureScale).adjusted(-2, -2, 2, 2);
        }
        // The pattern dimmed to half never passes 128 in any channel.
        const auto bright = [](QRgb pixel) { return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 130; };
        const auto drawnByOverlay = [&](int x, int y) {
            const QPointF p(x + 0.5, y + 0.5);
            return frame.contains(p) || toolbar.contains(p) || readout.contains(p);
        };
        // What the compositor draws over every window (KWin's and GNOME's pointer, GNOME's
        // notification banners) is in the frozen picture and over the overlay alike: bright pixels
        // that are the frozen ones, and the soft edges beside them. Never more than a small part
        // of the output: an overlay that left its picture undimmed would be all of it.
        std::vector<bool> chrome(std::size_t(shown.width()) * shown.height(), false);
        if (!swaySession()) {
            const auto monitor = std::find_if(monitors.begin(), monitors.end(), [&](const MonitorImage& m) { return m.screen == screen; });
            ASSERT_NE(monitor, monitors.end());
            constexpr int kEdge = 2;
            int chromePixels = 0;
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    if (drawnByOverlay(x, y) || !bright(shown.pixel(x, y)) || shown.pixel(x, y) != monitor->image.pixel(x, y)) continue;
                    ++chromePixels;
                    for (int dy = std::max(0, y - kEdge); dy <= std::min(shown.height() - 1, y + kEdge); ++dy) {
                        for (int dx = std::max(0, x - kEdge); dx <= std::min(shown.width() - 1, x + kEdge); ++dx) {
                            chrome[std::size_t(dy) * shown.width() + dx] = true;
                        }
                    }
                }
            }
            EXPECT_LE(chromePixels * 20, shown.width() * shown.height()) << chromePixels << " pixels show the frozen picture undimmed";
        }
        int undimmed = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (drawnByOverlay(x, y) || chrome[std::size_t(y) * shown.width() + x]) continue;
                const QRgb pixel = shown.pixel(x, y);
                // The plain windows' grey is no dimmed pattern pixel on these outputs.
                if ((bright(pixel) || nuvlo::testing::near(pixel, kPlainGrey, 1)) && ++undimmed <= 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is not dimmed: " << std::hex << pixel;
                }
            }
        }
        EXPECT_EQ(undimmed, 0);
    }

    QImage pasted;
    if (swaySession()) {
        nuvlo::testing::runHelper("wtype", {"-s", "300", "-M", "ctrl", "-s", "50", "c", "-m", "ctrl"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return store.windows().empty(); }, 5000));
        pasted = QImage::fromData(nuvlo::testing::pastedPNG(), "PNG");
    } else {
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return store.windows().empty(); }, 5000));
        pasted = QImage::fromData(clipboard.png(), "PNG");
    }
    pasted = pasted.convertToFormat(QImage::Format_RGB32);
    saveScreenshot(pasted, "scaled-copied");
    const auto frozen = std::find_if(monitors.begin(), monitors.end(), [&](const MonitorImage& m) { return m.screen == screens[0]; });
    ASSERT_NE(frozen, monitors.end());
    // A selection past the output's edge holds that output's pixels up to its edge.
    const QRect pixels = QRect(QPoint(int(press.x() * pictureScale), int(press.y() * pictureScale)),
                               QSize(int((release.x() - press.x()) * pictureScale), int((release.y() - press.y()) * pictureScale)))
                             .intersected(frozen->image.rect());
    if (mixed) {
        EXPECT_EQ(pixels.right(), frozen->image.width() - 1);
    }
    ASSERT_EQ(pasted.size(), pixels.size());
    EXPECT_EQ(mismatches(pasted, frozen->image.copy(pixels)), 0);
}

}  // namespace
