#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QScopeGuard>
#include <QUrl>
#include <QWindow>
#include <QDBusUnixFileDescriptor>
#include <QMouseEvent>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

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
#include "support/FramesAnswered.h"
#include "support/PatternWindow.h"
#include "support/RunTask.h"

// Runs in the headless sway, KWin or GNOME session at whatever display scales it was started with
// (NUVLO_SESSION_SCALE: one factor, or one per output as "1,1.5,2", which gives the session that
// many outputs). The truth is the compositor's own picture of each output: on sway its own pixels
// read by its own tool, grim; on KWin its own pixels from KWin's screenshot interface per screen;
// on GNOME, which hands programs only one picture of the whole desktop drawn at the greatest
// scale, that picture cut per output (what the README says a GNOME capture holds). The frozen
// pictures and the copied selection must match it pixel for pixel, at the output's real pixel
// size (never resampled to Qt's ratio, which Qt 6.4 rounds up to 2 on a fractional output). The
// selection ends on the first output's last pixel, released a hair before its far corner (with
// several outputs of different scales it runs on into the next output): it holds that pixel.

namespace {

using namespace nuvlo::capture;
using namespace std::chrono_literals;
using nuvlo::platformgui::MonitorImage;
using nuvlo::platformgui::WaylandPortalRequest;
using nuvlo::platformgui::WaylandScreenCapture;
using nuvlo::testing::PatternWindow;
using nuvlo::testing::runTask;

// The session's scale of each output, in the compositor's order of names. One factor gives sway
// two outputs at it, GNOME and KWin one.
std::vector<qreal> sessionScales();

// sway: grim reads its outputs, wtype types on its keyboard and wl-paste reads its clipboard
// (wlroots' own protocols, which KWin and GNOME do not offer to every program).
bool swaySession() { return qEnvironmentVariable("XDG_CURRENT_DESKTOP") == QLatin1String("sway"); }
bool kdeSession() { return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':').contains(QLatin1String("KDE")); }

std::vector<qreal> sessionScales() {
    const QStringList factors = qEnvironmentVariable("NUVLO_SESSION_SCALE", "1").split(',');
    std::vector<qreal> scales;
    // On sway "1.5:90" is an output at 1.5 turned a quarter.
    for (const QString& factor : factors) scales.push_back(factor.section(u':', 0, 0).toDouble());
    if (scales.size() == 1 && swaySession()) scales.push_back(scales.front());
    return scales;
}

// KWin lets a program use its screenshot interface only when the program's desktop entry asks
// for it, as the installed program's does: this test's own entry, whose Exec is its executable.
void askKWinForScreenshots() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    QDir().mkpath(folder);
    const QString executable = QCoreApplication::applicationFilePath();
    QFile entry(folder + u'/' + QFileInfo(executable).fileName() + QStringLiteral("-screenshots.desktop"));
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write " + entry.fileName().toStdString());
    entry.write("[Desktop Entry]\nType=Application\nName=Test screenshots\nNoDisplay=true\nExec=" + executable.toUtf8() +
                "\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n");
}

// One screen as KWin itself gives it, without the pointer, read apart from the capture code.
// KWin reads new desktop entries only now and then: refused, it is asked again for a while.
QImage kwinScreen(const QString& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        QDBusMessage call = QDBusMessage::createMethodCall("org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
                                                           "CaptureScreen");
        call << name << QVariantMap{{"include-cursor", false}, {"native-resolution", true}}
             << QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]));
        close(ends[1]);
        // KWin answers once it has drawn the screen anew: on a loaded machine (load 40 on 8
        // processors, KWin drawing in software) that took over 10 s now and then.
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 30000);
        call = QDBusMessage();
        QByteArray bytes;
        char chunk[65536];
        for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            bytes.append(chunk, n);
        }
        close(ends[0]);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            if (reply.errorName() != QLatin1String("org.kde.KWin.ScreenShot2.Error.NoAuthorized")) {
                throw std::runtime_error("KWin took no screenshot: " + reply.errorMessage().toStdString());
            }
            QTest::qWait(100);
            continue;
        }
        const QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        const int width = results.value("width").toInt(), height = results.value("height").toInt(), stride = results.value("stride").toInt();
        if (bytes.size() < qsizetype(stride) * height) throw std::runtime_error("KWin's screenshot came short");
        return QImage(reinterpret_cast<const uchar*>(bytes.constData()), width, height, stride, QImage::Format(results.value("format").toInt()))
            .convertToFormat(QImage::Format_RGB32);
    }
    throw std::runtime_error("KWin does not let this test use its screenshot interface (its desktop entry asks for it)");
}

// The GNOME session's shell, driven as GNOME's own helpers drive it; none elsewhere.
nuvlo::testing::GnomeShell* gnomeShell = nullptr;

// What the compositor shows on an output: its own pixels on sway and KWin; on GNOME the output's
// part of the shell's screenshot of the whole desktop, cut by its place in points at the
// picture's density (the greatest scale, the same on every output).
QImage outputAt(const QString& name) {
    if (swaySession()) {
        // grim draws one output at that output's own density (its pixels over its points), so
        // its picture is the output's buffer as it is.
        return QImage::fromData(nuvlo::testing::runHelper("grim", {"-o", name, "-"}), "PNG").convertToFormat(QImage::Format_RGB32);
    }
    if (kdeSession()) return kwinScreen(name);
    const QImage desktop = gnomeShell ? gnomeShell->screenshot() : QImage();
    const auto screens = QGuiApplication::screens();
    const auto screen = std::find_if(screens.begin(), screens.end(), [&](QScreen* s) { return s->name() == name; });
    if (screen == screens.end() || desktop.isNull()) return {};
    const QRect layout = (*screen)->virtualGeometry();
    const qreal density = qreal(desktop.width()) / layout.width();
    const QRect place = (*screen)->geometry().translated(-layout.topLeft());
    return desktop.copy(QRectF(QPointF(place.topLeft()) * density, QSizeF(place.size()) * density).toRect());
}

// sway's outputs as it reports them: each one's pixel size, and whether its size in points
// times its scale is that pixel size. Where it is not (1920 pixels at 1.75 are laid out as 1097
// points), grim, which draws the layout in points at a scale, resamples the output (1920x1079
// for it), so its picture is no truth there: only the output's pixel size is checked.
struct SwayOutput {
    QSize pixels;
    bool wholePoints = false;
};
SwayOutput swayOutput(const QString& name) {
    const QJsonArray outputs = QJsonDocument::fromJson(nuvlo::testing::runHelper("swaymsg", {"-r", "-t", "get_outputs"})).array();
    for (const QJsonValue& value : outputs) {
        const QJsonObject output = value.toObject();
        if (output.value("name").toString() != name) continue;
        const QJsonObject current = output.value("current_mode").toObject(), rect = output.value("rect").toObject();
        // A turned output shows its mode on its side.
        const QString transform = output.value("transform").toString();
        const bool onSide = transform.endsWith(QLatin1String("90")) || transform.endsWith(QLatin1String("270"));
        const QSize mode(current.value("width").toInt(), current.value("height").toInt());
        const QSize pixels = onSide ? mode.transposed() : mode;
        const double scale = output.value("scale").toDouble();
        return {pixels, rect.value("width").toInt() * scale == pixels.width() && rect.value("height").toInt() * scale == pixels.height()};
    }
    throw std::runtime_error("sway reports no output " + name.toStdString());
}

// Whether a picture of an output shows the pattern window over all of it, not the desktop's
// background, panel or a frame from before the window came: the pattern changes colour from
// pixel to pixel along every row, a background hardly anywhere. Pixels three apart: a picture
// drawn at a greater scale than the output's (GNOME's, 2 on a scale-1 output) repeats each.
// Rows at the top, middle and bottom.
bool showsPatternAcross(const QImage& shown) {
    constexpr int kApart = 3;
    if (shown.isNull() || shown.width() < 16) return false;
    for (const int y : {1, shown.height() / 2, shown.height() - 2}) {
        int changes = 0;
        for (int x = kApart; x < shown.width(); ++x) changes += shown.pixel(x, y) != shown.pixel(x - kApart, y);
        if (changes * 10 < (shown.width() - kApart) * 9) return false;
    }
    return true;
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

TEST(WaylandScaledCapture, FrozenPicturesCopiesAndOverlaysAreExactAtTheSessionsScales) {
    ASSERT_TRUE(QGuiApplication::platformName().startsWith("wayland")) << "this test needs a headless Wayland session";
    const std::vector<QScreen*> screens = outputs();
    const std::vector<qreal> scales = sessionScales();
    const bool mixed = std::any_of(scales.begin(), scales.end(), [&](qreal scale) { return scale != scales.front(); });
    ASSERT_EQ(screens.size(), scales.size());
    std::optional<nuvlo::testing::GnomeShell> shell;
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP") == QLatin1String("GNOME")) {
        shell.emplace();
        gnomeShell = &*shell;
        shell->hideOverview();
        // Programs may take screenshots without the portal's dialog, as a user who allowed it once.
        shell->setScreenshotPermission("yes");
    }
    if (kdeSession()) askKWinForScreenshots();
    const auto forgetShell = qScopeGuard([] { gnomeShell = nullptr; });
    // GNOME's one picture of the desktop is drawn at the greatest scale.
    const qreal pictureScale = *std::max_element(scales.begin(), scales.end());
    const bool ownPixels = swaySession() || kdeSession();

    std::vector<std::unique_ptr<PatternWindow>> patterns;
    // Torn down once their last frames are answered (Qt 6.4 aborts on a frame answered meanwhile).
    const auto settlePatterns = qScopeGuard([] { nuvlo::testing::FramesAnswered::hideShownWindows(); });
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
    // The compositor shows the windows' first frames in its own time (long on a busy machine), and
    // a desktop may show a window full screen only after an animation: the capture starts once
    // the desktop's own screenshot of every output shows the pattern all over, as a user starts
    // it once they see the window.
    for (QScreen* const& screen : screens) {
        // Asked in a plain loop: reading a picture runs a helper program with an event loop of
        // its own, which must not run inside another wait's.
        QImage shown;
        bool shows = false;
        for (QElapsedTimer waited; !shows && (!waited.isValid() || waited.elapsed() < 30000); QTest::qWait(100)) {
            if (!waited.isValid()) waited.start();
            shows = showsPatternAcross(shown = outputAt(screen->name()));
        }
        if (!shows) saveScreenshot(shown, "scaled-pattern-missing-" + screen->name());
        const QWindow* pattern = patterns[std::size_t(&screen - screens.data())].get();
        ASSERT_TRUE(shows) << "the pattern never showed on " << screen->name().toStdString() << " (its window is on "
                           << (pattern->screen() ? pattern->screen()->name().toStdString() : "no output") << ")";
    }
    // Shown once is not yet settled everywhere: the same picture twice in a row.
    for (QScreen* screen : screens) {
        QImage before = outputAt(screen->name());
        bool settled = false;
        for (int attempt = 0; attempt < 50 && !settled; ++attempt) {
            QTest::qWait(100);
            QImage now = outputAt(screen->name());
            settled = std::exchange(before, now) == now;
        }
        ASSERT_TRUE(settled) << screen->name().toStdString() << " never settled";
    }

    // Frozen: each output's picture is the compositor's own pixels of it, none resampled by us.
    WaylandScreenCapture capture;
    capture.setOutputPixels(WaylandScreenCapture::outputPixelsFor(qEnvironmentVariable("XDG_CURRENT_DESKTOP")));
    const std::vector<MonitorImage> monitors = runTask(capture.captureMonitors());
    ASSERT_EQ(monitors.size(), screens.size());
    for (const MonitorImage& monitor : monitors) {
        SCOPED_TRACE(monitor.name.toStdString());
        const QImage truth = outputAt(monitor.name);
        saveScreenshot(monitor.image, "scaled-frozen-" + monitor.name);
        saveScreenshot(truth, "scaled-truth-" + monitor.name);
        bool comparable = true;
        if (ownPixels) {
            // The output's own pixel size, whatever its size in points (1920 pixels at 1.75 are
            // laid out as 1097 points): its density reaches its last pixel.
            if (swaySession()) {
                const SwayOutput output = swayOutput(monitor.name);
                EXPECT_EQ(monitor.image.size(), output.pixels);
                comparable = output.wholePoints;
            } else {
                EXPECT_EQ(monitor.image.size(), truth.size());
            }
            EXPECT_DOUBLE_EQ(monitor.devicePixelRatio, double(monitor.image.width()) / monitor.geometry.width());
        } else {
            // mutter states a scale as a float (1.7391304 for 1920 pixels on 1104 points): the
            // picture's own density is that scale to within its precision.
            EXPECT_NEAR(monitor.devicePixelRatio, pictureScale, 1e-6);
            EXPECT_EQ(monitor.image.size(), (QSizeF(monitor.geometry.size()) * pictureScale).toSize());
        }
        if (comparable) {
            EXPECT_EQ(mismatches(monitor.image, truth), 0) << monitor.image.width() << "x" << monitor.image.height() << " against "
                                                            << truth.width() << "x" << truth.height();
        }
    }

    // The overlays: a selection on the first output, copied.
    RecordingClipboard clipboard;
    nuvlo::runtime::ManualClock clock;
    FakePostStore postStore;
    FakeAppStore appStore;
    FakeWindowManager windowManager;
    CaptureStore store(capture, clipboard, clock, QDBusConnection::sessionBus());
    // The store's overlays and its copy card go with it, the patterns after.
    const auto settleStore = qScopeGuard([] { nuvlo::testing::FramesAnswered::hideShownWindows(); });
    store.setStores(&postStore, &appStore, &windowManager);
    runTask(store.capture());
    ASSERT_EQ(store.windows().size(), screens.size());
    for (CaptureOverlayWindow* window : store.windows()) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // On the overlay layer where the compositor has one, else full screen.
        EXPECT_TRUE(window->onOverlayLayer() || QTest::qWaitFor([&] { return window->windowState().testFlag(Qt::WindowFullScreen); }, 5000));
    }
    // A full-screen overlay comes over the full-screen window the user was in once the desktop
    // gives it the keyboard (GNOME), which a loaded machine does a second or two later: the user
    // sees it from then on, so the pictures are read from then on. Where that never happens the
    // pixels below tell.
    const bool onOverlayLayer = std::all_of(store.windows().begin(), store.windows().end(),
                                            [](CaptureOverlayWindow* window) { return window->onOverlayLayer(); });
    if (!onOverlayLayer) {
        static_cast<void>(QTest::qWaitFor([&] {
            return std::any_of(store.windows().begin(), store.windows().end(), [](CaptureOverlayWindow* window) { return window->isActiveWindow(); });
        }, 15000));
    }
    // Only an overlay can show the pattern from here on: a pixel of the plain windows or of the
    // pattern at full brightness shows a part of an output no overlay covers.
    for (auto& pattern : patterns) pattern->setPlain();
    const auto selecting = std::find_if(store.windows().begin(), store.windows().end(),
                                        [&](CaptureOverlayWindow* window) { return window->view().monitor().screen == screens[0]; });
    ASSERT_NE(selecting, store.windows().end());
    CaptureOverlayView& view = (*selecting)->view();
    const MonitorImage& first = view.monitor();
    const qreal density = first.devicePixelRatio;
    // From 180 points before the first output's right edge to its far corner, released a hair
    // before it on the last pixel as a pointer stopped by the edge is; with mixed scales it runs
    // on 120 points into the next output, on the bottom row.
    const QSizeF size(screens[0]->geometry().size());
    const QPointF press(size.width() - 180, size.height() - 150);
    const QPointF release = mixed ? QPointF(size.width() + 120, size.height() - 0.01) : QPointF(size.width() - 0.01, size.height() - 0.01);
    QTest::mousePress(&view, Qt::LeftButton, {}, press.toPoint());
    for (int i = 1; i <= 5; ++i) QTest::mouseMove(&view, (press + (release - press) * i / 6).toPoint());
    QMouseEvent released(QEvent::MouseButtonRelease, release, view.mapToGlobal(release), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &released);
    // From the pixel under the press to the output's last pixel, that one included.
    const QRect pixels(QPoint(int(std::floor(press.x() * density + 1.0 / 64)), int(std::floor(press.y() * density + 1.0 / 64))),
                       QPoint(first.image.width() - 1, first.image.height() - 1));
    QTest::qWait(300);

    for (QScreen* screen : screens) {
        SCOPED_TRACE(screen->name().toStdString());
        const QImage shown = outputAt(screen->name());
        saveScreenshot(shown, "scaled-overlay-" + screen->name());
        const auto monitor = std::find_if(monitors.begin(), monitors.end(), [&](const MonitorImage& m) { return m.screen == screen; });
        ASSERT_NE(monitor, monitors.end());
        // Where the overlay's points are in this picture of the output.
        const qreal shownDensity = qreal(shown.width()) / screen->geometry().width();
        const bool holdsSelection = screen == screens[0];
        const qreal reach = (kHandleDiameter / 2 + kFramePadding + 2) * shownDensity;
        const QRectF selected = holdsSelection ? QRectF(QPointF(pixels.topLeft()) / density * shownDensity, QSizeF(shown.size())) : QRectF();
        const QRectF frame = holdsSelection ? selected.adjusted(-reach, -reach, reach, reach) : QRectF();
        QRectF toolbar, readout;
        if (holdsSelection) {
            const QRectF bar(view.toolbar().geometry());
            toolbar = QRectF(bar.topLeft() * shownDensity, bar.size() * shownDensity).adjusted(-4, -4, 4, 4);
            // The selection's size readout beside it.
            const QRectF box = view.sizeReadoutRect();
            readout = QRectF(box.topLeft() * shownDensity, box.size() * shownDensity).adjusted(-2, -2, 2, 2);
        }
        // The pattern dimmed to half never passes 128 in any channel.
        const auto bright = [](QRgb pixel) { return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 130; };
        const auto drawnByOverlay = [&](int x, int y) {
            const QPointF p(x + 0.5, y + 0.5);
            return frame.contains(p) || toolbar.contains(p) || readout.contains(p);
        };
        // What GNOME draws over every window (its notification banners) is in the frozen picture
        // and over the overlay alike: bright pixels that are the frozen ones, and the soft edges
        // beside them. Never more than a small part of the output: an overlay that left its
        // picture undimmed would be all of it. sway's and KWin's pictures here hold no pointer.
        std::vector<bool> chrome(std::size_t(shown.width()) * shown.height(), false);
        if (!ownPixels && shown.size() == monitor->image.size()) {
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
    ASSERT_EQ(pasted.size(), pixels.size());
    EXPECT_EQ(mismatches(pasted, frozen->image.copy(pixels)), 0);
}

}  // namespace
