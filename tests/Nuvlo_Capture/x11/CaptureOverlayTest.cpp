#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "PlatformGui/x11/X11Pattern.h"
#include "PlatformGui/x11/X11Selection.h"
#include "support/RunTask.h"
#include "Nuvlo_Capture/CaptureStore.h"
#include "Nuvlo_Capture/Overlay/CaptureOverlayView.h"
#include "Nuvlo_Capture/Overlay/CaptureOverlayWindow.h"
#include "Nuvlo_Capture/Overlay/CaptureToolbar.h"
#include "Nuvlo_Capture/Overlay/CopyDoneCard.h"
#include "Nuvlo_Capture/Overlay/ResultGeometry.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "NuvloRuntime/ManualClock.h"
#include "PlatformGui/Backends/X11ScreenCapture.h"
#include "PlatformGui/Clipboard/QtClipboard.h"
#include "PlatformGui/PlatformGuiError.h"
#include "Platform/Runtime/SystemClock.h"
#include "support/PatternWindow.h"

namespace {

using namespace nuvlo::capture;
using namespace std::chrono_literals;
using nuvlo::platformgui::MonitorImage;
using nuvlo::platformgui::X11ScreenCapture;
using nuvlo::testing::runTask;

class FakePostStore final : public CapturePoster {
public:
    struct Call {
        std::string text;
        std::vector<QImage> images;
        std::string workspaceID;
    };
    QCoro::Task<void> post(std::string text, std::vector<QImage> images, nuvlo::core::WorkspaceData workspace,
                           nuvlo::core::GroupData) override {
        calls.push_back({std::move(text), std::move(images), workspace.workspaceID});
        if (onPost) onPost();
        co_return;
    }
    std::vector<Call> calls;
    std::function<void()> onPost;
};

class FakeAppStore final : public CaptureDestination {
public:
    std::optional<nuvlo::core::WorkspaceData> currentWorkspace() const override { return workspace; }
    std::optional<nuvlo::core::GroupData> currentGroup() const override { return group; }
    std::optional<nuvlo::core::WorkspaceData> workspace;
    std::optional<nuvlo::core::GroupData> group;
};

class FakeWindowManager final : public CaptureWindowOpener {
public:
    void open(AppWindow window) override {
        opened.push_back(window);
        if (onOpen) onOpen();
    }
    std::vector<AppWindow> opened;
    std::function<void()> onOpen;
};

class RecordingAnalytics final : public CaptureAnalytics {
public:
    std::optional<std::string> username() const override { return name; }
    void record(std::string_view event, const MinimumAnalyticsPayload& payload) override {
        events.emplace_back(event);
        usernames.push_back(payload.username);
    }
    std::optional<std::string> name;
    std::vector<std::string> events;
    std::vector<std::string> usernames;
};

// Remembers what the real capture handed out, to check that overlays share those pixels.
class SharingCheck final : public nuvlo::platformgui::ScreenCapture {
public:
    explicit SharingCheck(nuvlo::platformgui::ScreenCapture& inner) : inner_(inner) {}
    QCoro::Task<std::vector<MonitorImage>> captureMonitors() override {
        auto capturing = inner_.captureMonitors();
        last = co_await std::move(capturing);
        std::vector<MonitorImage> images = last;  // QCoro moves from an lvalue given to co_return
        co_return images;
    }
    std::vector<MonitorImage> prepare() override { return inner_.prepare(); }
    std::vector<MonitorImage> last;

private:
    nuvlo::platformgui::ScreenCapture& inner_;
};

// The pixels a drag from `press` to `release` (points) holds at `scale`: from the pixel under the
// press to the one under the release, both included.
QRect pixelsBetween(QPointF press, QPointF release, qreal scale) {
    return {QPoint(int(press.x() * scale), int(press.y() * scale)), QPoint(int(release.x() * scale), int(release.y() * scale))};
}

// Where the X server has a window, in its root's pixels.
QRect serverGeometry(const QWidget* window) {
    xcb_connection_t* connection = nuvlo::testing::qtXcbConnection();
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> reply(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, xcb_window_t(window->winId())), nullptr), std::free);
    if (!reply) return {};
    return {reply->x, reply->y, reply->width, reply->height};
}

std::string rectText(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
}

// Runs a helper program to its end; false when it could not run or failed.
bool runHelper(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool waitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
    return QTest::qWaitFor(condition, milliseconds);
}

QDBusConnection privateBus() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) throw std::runtime_error("these tests need the private session bus (DBUS_SESSION_BUS_ADDRESS)");
    return bus;
}

class CaptureOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(QGuiApplication::screens().size(), 2) << "the X server should show two monitors";
        regions = X11ScreenCapture::applicationMonitors(nuvlo::testing::qtXcbConnection());
        // The scaled runs check that a selection in points cuts the right device pixels.
        if (const QByteArray scale = qgetenv("NUVLO_EXPECT_SCALE"); !scale.isEmpty()) {
            for (const auto& region : regions) ASSERT_EQ(region.devicePixelRatio, scale.toDouble());
        }
        appStore.workspace = nuvlo::core::WorkspaceData{};
        appStore.workspace->workspaceID = "w1";
        appStore.group = nuvlo::core::GroupData{};
        store = std::make_unique<CaptureStore>(sharing, clipboard, clock, privateBus());
        store->setStores(&postStore, &appStore, &windowManager);
        store->setAnalytics(&analytics);
        nuvlo::testing::paintPatternOnRoots();
    }
    void TearDown() override {
        store.reset();
        QTest::qWait(20);
    }

    void startAndWaitForOverlays() {
        runTask(store->capture());
        ASSERT_EQ(store->windows().size(), std::size_t(QGuiApplication::screens().size()));
        for (auto* window : store->windows()) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        }
    }
    CaptureOverlayView& viewOn(int monitor) { return store->windows()[std::size_t(monitor)]->view(); }
    QRect copyCardFrameOn(int monitor) const {
        return copyCardFrame(QRectF(QGuiApplication::screens()[monitor]->geometry())).toAlignedRect();
    }

    static void dragOn(CaptureOverlayView& view, QPoint from, QPoint to) {
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 5; ++i) QTest::mouseMove(&view, from + (to - from) * i / 5);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    }

    static void saveScreenshot(const QString& name) {
        // What the monitors show now, read back through the capture itself.
        X11ScreenCapture reader;
        const auto monitors = runTask(reader.captureMonitors());
        const QString folder = QStringLiteral(NUVLO_BUILD_DIR "/screenshots/Nuvlo_Capture");
        QDir().mkpath(folder);
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            monitors[i].image.save(folder + '/' + name + '-' + QString::number(i) + ".png");
        }
    }

    // What a picture of every monitor takes.
    std::size_t screenBytes() const {
        std::size_t bytes = 0;
        for (const auto& region : regions) bytes += std::size_t(region.native.width()) * std::size_t(region.native.height()) * 4;
        return bytes;
    }

    std::vector<nuvlo::platformgui::X11MonitorRegion> regions;
    X11ScreenCapture x11;
    SharingCheck sharing{x11};
    nuvlo::platformgui::QtClipboard clipboard;
    nuvlo::runtime::ManualClock clock;
    FakePostStore postStore;
    FakeAppStore appStore;
    FakeWindowManager windowManager;
    RecordingAnalytics analytics;
    std::unique_ptr<CaptureStore> store;
};

TEST_F(CaptureOverlayTest, OneOverlayPerMonitorShowingItsOwnFrozenPicture) {
    std::vector<QString> notifications;
    QObject::connect(store.get(), &CaptureStore::notificationPosted, [&](const QString& name) { notifications.push_back(name); });
    startAndWaitForOverlays();
    EXPECT_EQ(notifications, (std::vector<QString>{"WillBeginCaptureProcess", "DidBeginCaptureProcess", "WillBeginCaptureProcess",
                                                   "DidBeginCaptureProcess"}));
    for (std::size_t i = 0; i < store->windows().size(); ++i) {
        CaptureOverlayWindow* window = store->windows()[i];
        const MonitorImage& monitor = window->view().monitor();
        SCOPED_TRACE(monitor.name.toStdString() + " " + std::to_string(i));
        EXPECT_EQ(window->windowTitle(), "Capture Overlay");
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        ASSERT_TRUE(monitor.screen);
        EXPECT_EQ(window->windowHandle()->screen(), monitor.screen.data());
        EXPECT_EQ(window->frameGeometry(), monitor.geometry);
        // Every pixel of the monitor is the overlay's, however Qt rounds the monitor to points.
        EXPECT_TRUE(serverGeometry(window).contains(regions[i].native)) << rectText(serverGeometry(window));
        EXPECT_EQ(monitor.image.size(), regions[i].native.size());
        EXPECT_EQ(nuvlo::testing::patternMismatches(monitor.image, regions[i].rootIndex, regions[i].native.topLeft()), 0);
        // The overlay shows the very pixels the capture read, not a copy of them.
        EXPECT_EQ(monitor.image.constBits(), sharing.last[i].image.constBits());
    }
    EXPECT_FALSE(viewOn(0).toolbar().isVisible());

    // A second start while the overlays are up (the hotkey pressed again) ends the capture.
    bool ended = false;
    QObject::connect(store.get(), &CaptureStore::captureEnded, [&] { ended = true; });
    runTask(store->capture());
    EXPECT_TRUE(store->windows().empty());
    EXPECT_TRUE(ended);
    EXPECT_EQ(notifications.size(), 4u);
}

TEST_F(CaptureOverlayTest, TheNextCaptureReusesTheOverlaysAndTheirBuffersHoweverLongAfter) {
    const auto overlayWidgets = [] {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) count += qobject_cast<CaptureOverlayWindow*>(widget) != nullptr;
        return count;
    };
    const auto pictureBits = [&] {
        std::vector<const uchar*> bits;
        for (auto* window : store->windows()) bits.push_back(window->view().monitor().image.constBits());
        return bits;
    };
    startAndWaitForOverlays();
    const auto first = store->windows();
    const auto firstBits = pictureBits();
    sharing.last.clear();  // nothing but the overlays holds the pictures
    QTest::keyClick(&viewOn(0), Qt::Key_Escape);
    ASSERT_TRUE(store->windows().empty());
    EXPECT_EQ(store->keptWindows().size(), first.size());
    for (auto* window : store->keptWindows()) EXPECT_FALSE(window->isVisible());

    // An hour later, called again: the same windows and segments.
    clock.advance(std::chrono::hours(1));
    QTest::qWait(20);  // the closed views go
    nuvlo::testing::paintPatternOnRoots();  // the closed overlays left the server's plain background
    startAndWaitForOverlays();
    EXPECT_EQ(store->windows(), first);
    EXPECT_EQ(pictureBits(), firstBits);
    EXPECT_TRUE(store->keptWindows().empty());
    for (std::size_t i = 0; i < store->windows().size(); ++i) {
        const MonitorImage& monitor = viewOn(int(i)).monitor();
        EXPECT_EQ(nuvlo::testing::patternMismatches(monitor.image, regions[i].rootIndex, regions[i].native.topLeft()), 0);
        EXPECT_EQ(viewOn(int(i)).selection(), QRectF());  // a fresh selection, not the last one's
    }
    QTest::qWait(50);
    saveScreenshot("reused-overlay");
    EXPECT_EQ(store->windows().size(), first.size());
    EXPECT_EQ(x11.keptSegmentCount(), first.size());

    // Closed again and left for a day: windows, paint buffers and segments all still there, and
    // the next capture opens in them with the screen's pixels exact.
    sharing.last.clear();
    store->closeAllOverlayWindows();
    clock.advance(std::chrono::hours(24));
    EXPECT_EQ(store->keptWindows(), first);
    for (auto* window : store->keptWindows()) EXPECT_TRUE(window->holdsPaintBuffer());
    EXPECT_EQ(x11.keptSegmentCount(), first.size());
    EXPECT_GT(x11.keptResidentBytes(), 0u);
    EXPECT_EQ(overlayWidgets(), int(first.size()));
    QTest::qWait(20);  // the closed views go
    nuvlo::testing::paintPatternOnRoots(1);
    startAndWaitForOverlays();
    EXPECT_EQ(store->windows(), first);
    EXPECT_EQ(pictureBits(), firstBits);
    for (std::size_t i = 0; i < store->windows().size(); ++i) {
        EXPECT_EQ(nuvlo::testing::patternMismatches(viewOn(int(i)).monitor().image, regions[i].rootIndex, regions[i].native.topLeft(), 1), 0);
    }
}

// Prepared once the program has started: a hidden window over each monitor, its native window and
// paint buffer made, and the screen's segments attached, every one written once. The first capture
// opens in those windows and reads into those segments, its pixels exact.
TEST_F(CaptureOverlayTest, TheFirstCaptureOpensInWindowsAndBuffersPreparedAhead) {
    store->prepare();
    const auto prepared = store->keptWindows();
    ASSERT_EQ(prepared.size(), regions.size());
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        EXPECT_EQ(prepared[i]->monitorScreen(), regions[i].screen);
        EXPECT_FALSE(prepared[i]->isVisible());
        EXPECT_TRUE(prepared[i]->holdsPaintBuffer());
        EXPECT_NE(prepared[i]->windowHandle(), nullptr);
    }
    EXPECT_EQ(x11.keptSegmentCount(), regions.size());
    EXPECT_GE(x11.keptResidentBytes(), screenBytes());
    store->prepare();  // asked again: nothing more
    EXPECT_EQ(store->keptWindows(), prepared);
    EXPECT_EQ(x11.keptSegmentCount(), regions.size());

    startAndWaitForOverlays();
    EXPECT_EQ(store->windows(), prepared);
    EXPECT_TRUE(store->keptWindows().empty());
    EXPECT_EQ(x11.keptSegmentCount(), regions.size());
    for (std::size_t i = 0; i < store->windows().size(); ++i) {
        EXPECT_TRUE(store->windows()[i]->holdsPaintBuffer());
        const QRect pixels = regions[i].native;
        EXPECT_TRUE(serverGeometry(store->windows()[i]).contains(pixels)) << rectText(serverGeometry(store->windows()[i]));
        EXPECT_EQ(nuvlo::testing::patternMismatches(viewOn(int(i)).monitor().image, regions[i].rootIndex, pixels.topLeft()), 0);
    }
    QTest::qWait(50);
    saveScreenshot("prepared-overlay");
    // What the monitors showed: the frozen pattern under the overlay's shade (half, or a touch
    // where the pointer hovers), on every monitor.
    X11ScreenCapture reader;
    const auto shown = runTask(reader.captureMonitors());
    ASSERT_EQ(shown.size(), regions.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const QImage& image = shown[i].image;
        for (const QPoint probe : {QPoint(100, 50), QPoint(image.width() / 3, image.height() / 3)}) {
            const QPoint at = regions[i].native.topLeft() + probe;
            const QRgb frozen = nuvlo::testing::patternPixel(regions[i].rootIndex, at.x(), at.y());
            const QRgb seen = image.pixel(probe);
            ASSERT_GT(qRed(frozen), 40);
            EXPECT_LT(qRed(seen), qRed(frozen)) << "monitor " << i << " is not shaded";
            EXPECT_GE(qRed(seen), qRed(frozen) / 2 - 2) << "monitor " << i << " is not the frozen picture";
        }
    }
}

TEST_F(CaptureOverlayTest, SelectionPreventsTheOtherMonitorAndCtrlCCopiesExactPixels) {
    startAndWaitForOverlays();
    CaptureOverlayView& view = viewOn(1);
    CaptureOverlayView& other = viewOn(0);
    dragOn(view, {300, 200}, {100, 50});
    // Both end pixels are in it: its edges are the outer edges of the pixels under the release
    // and under the press.
    const qreal scale = regions[1].devicePixelRatio;
    const auto edge = [scale](qreal points) { return std::floor(points * scale + 1.0 / 64) / scale; };
    const auto spanned = [&](QPointF from, QPointF to) {
        return QRectF(QPointF(edge(from.x()), edge(from.y())), QPointF(edge(to.x()) + 1 / scale, edge(to.y()) + 1 / scale));
    };
    EXPECT_EQ(view.selection(), spanned({100, 50}, {300, 200}));
    EXPECT_TRUE(view.toolbar().isVisible());
    ASSERT_TRUE(waitFor([&] { return other.tracker().isPrevented(); }));
    EXPECT_FALSE(view.tracker().isPrevented());
    EXPECT_FALSE(view.isPointerMonitorInstalled());
    EXPECT_EQ(other.dimming(), 0.5);
    dragOn(other, {400, 400}, {600, 600});  // the other monitor no longer selects
    EXPECT_EQ(other.selection(), QRectF());

    // Move it by its inside, then take the bottom-right handle.
    dragOn(view, {200, 125}, {220, 145});
    dragOn(view, {320, 215}, {340, 235});
    // Moved and resized by 20 points from those pixel edges.
    const QRectF moved = spanned({100, 50}, {300, 200}).translated(20, 20);
    EXPECT_EQ(view.selection(), moved.adjusted(0, 0, 20, 20));
    view.update();
    QTest::qWait(50);
    saveScreenshot("selection");

    QGuiApplication::clipboard()->setText("before");
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return store->windows().empty(); }));
    EXPECT_EQ(analytics.events, std::vector<std::string>{"COPY_CAPTURE_RESULT"});
    EXPECT_EQ(analytics.usernames, std::vector<std::string>{"unknown"});

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QImage copied = QImage::fromData(data->data("image/png"), "PNG");
    const QRect pixels = pixelsBetween({120, 70}, {340, 240}, regions[1].devicePixelRatio);
    ASSERT_EQ(copied.size(), pixels.size());
    EXPECT_EQ(nuvlo::testing::patternMismatches(copied, regions[1].rootIndex, regions[1].native.topLeft() + pixels.topLeft()), 0);

    // The card: centred across the monitor, a quarter of its height above the bottom, gone after 1 s.
    ASSERT_NE(store->copyCard(), nullptr);
    // Within a point: at a fractional factor Qt rounds the card window's pixels back to points.
    const QRect card = store->copyCard()->geometry(), expectedCard = copyCardFrameOn(1);
    for (const QPoint corner : {card.topLeft() - expectedCard.topLeft(), card.bottomRight() - expectedCard.bottomRight()}) {
        EXPECT_LE(std::max(std::abs(corner.x()), std::abs(corner.y())), 1) << rectText(card) << " for " << rectText(expectedCard);
    }
    QTest::qWait(50);
    saveScreenshot("copied");
    clock.advance(999ms);
    EXPECT_TRUE(store->copyCard() && store->copyCard()->isVisible());
    clock.advance(1ms);
    EXPECT_TRUE(waitFor([&] { return store->copyCard() == nullptr; }));
}

// Each channel of the frozen pixel under `shade` black, as the overlay paints it.
QRgb shaded(QRgb pixel, qreal shade) {
    const int alpha = qRound(255 * shade);
    const auto channel = [&](int value) { return (value * (255 - alpha) + 127) / 255; };
    return qRgb(channel(qRed(pixel)), channel(qGreen(pixel)), channel(qBlue(pixel)));
}

// The user's own pointer, moved by the X server in its pixels: Qt turns them into points at its
// own factor, and the selection must come back to exactly the pixels the pointer went over (at
// 1.25, pixels 375,250 to 625,437 are 300,200 to 349.6 points, delivered as 350: 250x187 pixels).
// Qt 6.4 rounds pointer positions to whole points, so at 1.5 and 2 the overlay asks the server
// where the pointer is; the odd pixels here are the ones whole points miss at those factors.
TEST_F(CaptureOverlayTest, ARealDragOverPixelsCopiesExactlyThosePixelsAndEveryPixelIsCovered) {
    startAndWaitForOverlays();
    const int monitor = 1;
    const nuvlo::platformgui::X11MonitorRegion& region = regions[monitor];
    const QString screen = QString::number(region.rootIndex);
    const QPoint press(375, 250), release(625, 437);
    const auto at = [&](QPoint pixel) { return QStringList{"mousemove", "--screen", screen, QString::number(pixel.x()), QString::number(pixel.y())}; };
    // The pointer goes back to the first screen whatever happens, as the other tests expect it.
    struct PointerBack {
        ~PointerBack() { runHelper("xdotool", {"mousemove", "--screen", "0", "960", "540"}); }
    } pointerBack;
    // The overlay asks the server where the pointer is as it handles each event, so the pointer
    // rests on the press and on the release until the overlay has had them, as a hand does.
    CaptureOverlayView& view = viewOn(monitor);
    ASSERT_TRUE(runHelper("xdotool", at(press) + QStringList{"mousedown", "1"}));
    ASSERT_TRUE(waitFor([&] { return view.tracker().isDragging(); }));
    ASSERT_TRUE(runHelper("xdotool", at((press + release) / 2) + at(release)));
    QTest::qWait(100);
    ASSERT_TRUE(runHelper("xdotool", {"mouseup", "1"}));
    ASSERT_TRUE(waitFor([&] { return !view.tracker().isDragging() && hasSelection(view.selection()); }));
    // Drawn where the pointer was: the selection's corners are the pointer's pixels' edges.
    const qreal scale = region.devicePixelRatio;
    EXPECT_NEAR(view.selection().left() * scale, press.x(), 0.01);
    EXPECT_NEAR(view.selection().top() * scale, press.y(), 0.01);
    EXPECT_NEAR((view.selection().left() + view.selection().width()) * scale, release.x() + 1, 0.01);
    EXPECT_NEAR((view.selection().top() + view.selection().height()) * scale, release.y() + 1, 0.01);
    ASSERT_TRUE(waitFor([&] { return viewOn(0).tracker().isPrevented(); }));
    viewOn(0).update();
    view.update();
    QTest::qWait(100);

    // Read back from the server: no pixel of any monitor shows anything but its overlay, dimmed
    // to half but inside the selection. The selection's frame, handles, toolbar and size readout are
    // left out.
    X11ScreenCapture reader;
    const auto shown = runTask(reader.captureMonitors());
    ASSERT_EQ(shown.size(), regions.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        shown[i].image.save(QStringLiteral(NUVLO_BUILD_DIR "/screenshots/Nuvlo_Capture/real-drag-") + QString::number(i) + ".png");
        ASSERT_EQ(shown[i].image.size(), regions[i].native.size());
        // Empty rectangles on the other monitor (QRect::contains would take a null one turned
        // inside out for a real one).
        QRect frame, inside, toolbar, readout;
        if (int(i) == monitor) {
            const QRect selected(press, release);
            const int reach = int(std::ceil((kHandleDiameter / 2 + kFramePadding) * scale)) + 1;
            frame = selected.adjusted(-reach, -reach, reach, reach);
            inside = selected.adjusted(reach, reach, -reach, -reach);
            // The capsule and its soft shadow.
            const QRectF bar = QRectF(view.toolbar().geometry()).adjusted(-12, -12, 12, 12);
            toolbar = QRectF(bar.topLeft() * scale, bar.size() * scale).toAlignedRect();
            // The selection's size readout beside it.
            const QRectF box = view.sizeReadoutRect().adjusted(-1, -1, 1, 1);
            readout = QRectF(box.topLeft() * scale, box.size() * scale).toAlignedRect();
        }
        int wrong = 0;
        for (int y = 0; y < shown[i].image.height(); ++y) {
            for (int x = 0; x < shown[i].image.width(); ++x) {
                const QPoint p(x, y);
                if ((toolbar.isValid() && toolbar.contains(p)) || (readout.isValid() && readout.contains(p)) ||
                    (frame.isValid() && frame.contains(p) && !inside.contains(p))) {
                    continue;
                }
                const QRgb frozen = nuvlo::testing::patternPixel(regions[i].rootIndex, regions[i].native.x() + x, regions[i].native.y() + y);
                const QRgb expected = inside.isValid() && inside.contains(p) ? frozen : shaded(frozen, 0.5);
                if (!nuvlo::testing::near(shown[i].image.pixel(p), expected, 1) && ++wrong <= 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " shows " << std::hex << shown[i].image.pixel(p) << " for " << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return store->windows().empty(); }));
    const QImage copied = QImage::fromData(nuvlo::testing::X11SelectionReader().read("image/png"), "PNG");
    ASSERT_EQ(copied.size(), QSize(251, 188));
    EXPECT_EQ(nuvlo::testing::patternMismatches(copied, region.rootIndex, region.native.topLeft() + press), 0);
}

TEST_F(CaptureOverlayTest, EscapeLeavesEvenWithTheToolbarOffScreenAndRestoresFocus) {
    QWidget previous;  // a window of the application with no name: the capture leaves it open
    previous.setWindowTitle("previous");
    previous.resize(200, 100);
    previous.show();
    previous.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&previous));
    QWidget named;
    named.setObjectName("aiSession");
    named.move(300, 200);
    named.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&named));
    const QPoint namedPosition = named.pos();

    startAndWaitForOverlays();
    EXPECT_FALSE(named.isVisible()) << "the application's window did not give way to the capture";
    EXPECT_TRUE(previous.isVisible());
    CaptureOverlayView& view = viewOn(0);
    clock.advance(100ms);  // the overlay under the pointer takes the keyboard
    clock.advance(200ms);
    ASSERT_TRUE(waitFor([&] { return view.window()->isActiveWindow(); }));
    const QSize size = view.size();
    // A narrow selection at the far right: its toolbar is kept on the monitor.
    dragOn(view, {size.width() - 40, size.height() - 200}, {size.width() - 1, size.height() - 150});
    EXPECT_LE(view.toolbar().geometry().right(), size.width() - 1);
    QTest::qWait(50);
    saveScreenshot("toolbar-at-the-edge");

    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(store->windows().empty());
    EXPECT_EQ(analytics.events, std::vector<std::string>{"CANCEL_CAPTURE_RESULT"});
    EXPECT_TRUE(waitFor([&] { return previous.isActiveWindow(); }));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The window the capture put away is back where it was, and left the keyboard where it was.
    EXPECT_TRUE(named.isVisible()) << "the capture did not bring back the window it hid";
    EXPECT_EQ(named.pos(), namedPosition);
    EXPECT_TRUE(previous.isActiveWindow());
}

TEST_F(CaptureOverlayTest, AtTheRightEdgeEveryButtonIsOnTheMonitorAndCopyOffersTheEncodedPNG) {
    // The encoder's own bytes, to compare with what another program pastes. A second Ctrl+C
    // while the first one encodes records nothing.
    QByteArray encoded;
    CaptureOverlayView* pressedAgain = nullptr;
    store->setPngEncoder([&](QImage image) -> QCoro::Task<std::optional<QByteArray>> {
        if (pressedAgain) QTest::keyClick(pressedAgain, Qt::Key_C, Qt::ControlModifier);
        auto encoding = encodePngOnWorker(std::move(image));
        std::optional<QByteArray> png = co_await std::move(encoding);
        if (png) encoded = *png;
        co_return png;
    });
    startAndWaitForOverlays();
    CaptureOverlayView& view = viewOn(1);
    const QSize size = view.size();
    dragOn(view, {size.width() - 40, 100}, {size.width(), 150});
    ASSERT_EQ(view.selection().width(), 40);
    CaptureToolbar& toolbar = view.toolbar();
    ASSERT_TRUE(toolbar.isVisible());
    for (QWidget* button : {static_cast<QWidget*>(&toolbar.closeButton()), static_cast<QWidget*>(&toolbar.copyButton()),
                            static_cast<QWidget*>(&toolbar.sendButton())}) {
        const QRect onOverlay(button->mapTo(&view, QPoint(0, 0)), button->size());
        EXPECT_TRUE(view.rect().contains(onOverlay)) << button->objectName().toStdString();
    }
    // No empty stretch in the capsule: the buttons fill it but for its padding.
    EXPECT_LE(toolbar.width(), toolbar.sendButton().geometry().right() + 1 + 12);
    EXPECT_EQ(toolbar.closeButton().geometry().left(), 12);

    pressedAgain = &view;
    QTest::mouseClick(&toolbar.copyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return store->windows().empty(); }));
    EXPECT_EQ(analytics.events, std::vector<std::string>{"COPY_CAPTURE_RESULT"});
    ASSERT_FALSE(encoded.isEmpty());
    ASSERT_NE(store->copyCard(), nullptr) << "the clipboard took the PNG: the card confirms it";

    nuvlo::testing::X11SelectionReader reader;
    EXPECT_TRUE(reader.targets().contains("image/png"));
    EXPECT_EQ(reader.read("image/png"), encoded);
}

// A window of another X client holding the input focus, as a window manager may leave it: keys
// go there unless the capture holds the keyboard.
class ForeignFocus {
public:
    ForeignFocus() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_window_t window = xcb_generate_id(connection_);
        const uint32_t overrideRedirect = 1;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        xcb_map_window(connection_, window);
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    ~ForeignFocus() { xcb_disconnect(connection_); }
    ForeignFocus(const ForeignFocus&) = delete;
    ForeignFocus& operator=(const ForeignFocus&) = delete;
    bool isConnected() const { return xcb_connection_has_error(connection_) == 0; }

private:
    xcb_connection_t* connection_;
};

TEST_F(CaptureOverlayTest, EscapeReachesTheOverlayWhileAnotherProgramHasTheFocus) {
    startAndWaitForOverlays();
    CaptureOverlayView& view = viewOn(0);
    clock.advance(100ms);
    clock.advance(200ms);
    ASSERT_TRUE(waitFor([&] { return view.window()->isActiveWindow(); }));

    // Another client's window takes the input focus, as a window manager may decide.
    ForeignFocus other;
    ASSERT_TRUE(other.isConnected());

    ASSERT_TRUE(runHelper("xdotool", {"key", "Escape"}));
    EXPECT_TRUE(waitFor([&] { return store->windows().empty(); }));
    EXPECT_EQ(analytics.events, std::vector<std::string>{"CANCEL_CAPTURE_RESULT"});
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr) << "the grab ends with the capture";
}

// The keys of a user who answers the capture at once: pressed on the keyboard (xdotool, through
// the X server) as soon as the overlays are mapped, before or while their first frame is drawn,
// with another program holding the focus and the pointer on the other monitor. Each reaches the
// capture, on overlay windows never shown before (prepared as at the program's start) and on
// kept ones alike, with the program's own timers running in real time.
TEST_F(CaptureOverlayTest, KeysPressedAsTheOverlaysAppearReachThem) {
    std::optional<CaptureStore> realTime;
    ForeignFocus other;
    ASSERT_TRUE(other.isConnected());
    // Xvfb aborts when this program disconnects with the pointer left on its second screen.
    struct PointerBack {
        ~PointerBack() { runHelper("xdotool", {"mousemove", "--screen", "0", "10", "10"}); }
    } pointerBack;
    ASSERT_TRUE(runHelper("xdotool", {"mousemove", "--screen", "1", "700", "500"}));

    struct Case {
        const char* key;
        const char* recorded;
        bool endsTheCapture;  // Return over no selection leaves the hint instead
    };
    const Case cases[] = {{"Escape", "CANCEL_CAPTURE_RESULT", true}, {"Return", "SEND_CAPTURE_RESULT", false}};
    for (const Case& keyCase : cases) {
        const int tries = keyCase.endsTheCapture ? 50 : 10;
        for (int attempt = 0; attempt < tries; ++attempt) {
            // Every other capture comes to a program just started, its windows prepared and never
            // shown; the others find the last capture's windows.
            const bool fresh = attempt % 2 == 0;
            SCOPED_TRACE(std::string(keyCase.key) + " try " + std::to_string(attempt) + (fresh ? " new" : " reused"));
            if (fresh) {
                realTime.reset();
                realTime.emplace(sharing, clipboard, nuvlo::platform::systemClock(), privateBus());
                realTime->setStores(&postStore, &appStore, &windowManager);
                realTime->setAnalytics(&analytics);
                realTime->prepare();
            }
            auto kept = realTime->keptWindows();
            ASSERT_EQ(kept.size(), 2u);
            std::sort(kept.begin(), kept.end());
            analytics.events.clear();
            runTask(realTime->capture());
            ASSERT_EQ(realTime->windows().size(), 2u);
            auto shown = realTime->windows();
            std::sort(shown.begin(), shown.end());
            EXPECT_EQ(shown, kept);
            ASSERT_TRUE(runHelper("xdotool", {"key", keyCase.key}));
            EXPECT_TRUE(waitFor([&] { return !analytics.events.empty(); }, 2000)) << "the key was lost";
            EXPECT_EQ(analytics.events, std::vector<std::string>{keyCase.recorded});
            if (keyCase.endsTheCapture) {
                EXPECT_TRUE(waitFor([&] { return realTime->windows().empty(); }));
            }
            realTime->closeAllOverlayWindows();
            if (HasFailure()) return;
        }
    }
}

// Once selected, the keyboard (xdotool's keys through the X server) adjusts the selection in the
// picture's pixels, whatever the monitor's scale; the readout beside it gives the size copy cuts.
TEST_F(CaptureOverlayTest, ArrowKeysMoveAndResizeTheSelectionByPixelsWithItsSizeBesideIt) {
    startAndWaitForOverlays();
    CaptureOverlayView& view = viewOn(0);
    const qreal scale = regions[0].devicePixelRatio;
    EXPECT_EQ(view.sizeReadout(), "");
    dragOn(view, {100, 200}, {300, 300});
    ASSERT_TRUE(waitFor([&] { return viewOn(1).tracker().isPrevented(); }));
    const auto inPixels = [&] {
        const QRectF s = view.selection();
        return QRect(qRound(s.x() * scale), qRound(s.y() * scale), qRound(s.width() * scale), qRound(s.height() * scale));
    };
    // The release's pixel included.
    QRect expected(qRound(100 * scale), qRound(200 * scale), qRound(200 * scale) + 1, qRound(100 * scale) + 1);
    ASSERT_EQ(inPixels(), expected);
    EXPECT_EQ(view.sizeReadout(), QStringLiteral("%1 \u00d7 %2").arg(expected.width()).arg(expected.height()));

    struct Step {
        const char* keys;
        QMargins change;  // left, top, right, bottom edges moved by so many pixels (right and down positive)
    };
    const Step steps[] = {
        {"Right", {1, 0, 1, 0}},          {"shift+Down", {0, 10, 0, 10}},   {"ctrl+Right", {0, 0, 1, 0}},
        {"ctrl+shift+Up", {0, 0, 0, -10}}, {"ctrl+Left", {0, 0, -1, 0}},     {"alt+Left", {-1, 0, 0, 0}},
        {"alt+shift+Up", {0, -10, 0, 0}}, {"alt+Down", {0, 1, 0, 0}},        {"shift+Left", {-10, 0, -10, 0}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        expected = QRect(QPoint(expected.left() + step.change.left(), expected.top() + step.change.top()),
                         QPoint(expected.right() + step.change.right(), expected.bottom() + step.change.bottom()));
        ASSERT_TRUE(runHelper("xdotool", {"key", step.keys}));
        EXPECT_TRUE(waitFor([&] { return inPixels() == expected; }, 2000)) << "selection in pixels " << inPixels().x() << ","
                                                                            << inPixels().y() << " " << inPixels().width() << "x"
                                                                            << inPixels().height();
        EXPECT_EQ(view.sizeReadout(), QStringLiteral("%1 \u00d7 %2").arg(expected.width()).arg(expected.height()));
    }
    EXPECT_EQ(store->windows().size(), 2u) << "no key left the capture";

    // "?" lists the keys, and hides them again.
    ASSERT_TRUE(runHelper("xdotool", {"key", "question"}));
    ASSERT_TRUE(waitFor([&] { return view.keyList().contains("Ctrl+arrows"); }, 2000));
    QTest::qWait(50);
    saveScreenshot("selection-keys");
    // The readout on screen: white digits on a dark box, right above the selection.
    X11ScreenCapture reader;
    const QImage shown = runTask(reader.captureMonitors())[0].image;
    const QRectF box = view.sizeReadoutRect();
    EXPECT_LE(box.bottom(), view.selection().top());
    const QRect boxPixels(qCeil(box.left() * scale) + 1, qCeil(box.top() * scale) + 1, qFloor(box.width() * scale) - 2,
                          qFloor(box.height() * scale) - 2);
    int white = 0, dark = 0;
    for (int y = boxPixels.top(); y <= boxPixels.bottom(); ++y) {
        for (int x = boxPixels.left(); x <= boxPixels.right(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            if (qMin(pixel.red(), qMin(pixel.green(), pixel.blue())) > 200) ++white;
            if (qMax(pixel.red(), qMax(pixel.green(), pixel.blue())) < 60) ++dark;
        }
    }
    const int area = boxPixels.width() * boxPixels.height();
    EXPECT_GT(white, area / 40) << "no digits in the readout";
    EXPECT_GT(dark, area / 2) << "the readout's box is not dark";
    ASSERT_TRUE(runHelper("xdotool", {"key", "question"}));
    EXPECT_TRUE(waitFor([&] { return view.keyList().isEmpty(); }, 2000));
}

TEST_F(CaptureOverlayTest, EnterOrCtrlCOverNoSelectionLeavesAHint) {
    startAndWaitForOverlays();
    CaptureOverlayView& view = viewOn(0);
    // A click selects nothing.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(200, 200));
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::NoModifier}, std::pair{Qt::Key_C, Qt::ControlModifier}}) {
        QTest::keyClick(&view, key, modifiers);
        QTest::qWait(20);
        EXPECT_EQ(store->windows().size(), 2u);
        EXPECT_EQ(view.hint(), "Drag to select an area first");
        clock.advance(CaptureOverlayView::kHintDuration);
        EXPECT_EQ(view.hint(), "");
    }
    EXPECT_TRUE(postStore.calls.empty());
    EXPECT_EQ(analytics.events, (std::vector<std::string>{"SEND_CAPTURE_RESULT", "COPY_CAPTURE_RESULT"}));
}

TEST_F(CaptureOverlayTest, EnterSendsAndOpensTheAISessionFirstAndTheOverlaysStayForTheNextCapture) {
    analytics.name = "ada";
    std::vector<std::string> order;
    windowManager.onOpen = [&] { order.push_back("open"); };
    postStore.onPost = [&] { order.push_back("post"); };

    appStore.workspace.reset();
    startAndWaitForOverlays();
    CaptureOverlayView& view = viewOn(0);
    dragOn(view, {10, 20}, {110, 70});
    QTest::keyClick(&view, Qt::Key_Return);  // no workspace chosen: recorded, the capture stays
    QTest::qWait(20);
    EXPECT_EQ(store->windows().size(), 2u);
    EXPECT_EQ(analytics.events, std::vector<std::string>{"SEND_CAPTURE_RESULT"});

    appStore.workspace = nuvlo::core::WorkspaceData{};
    appStore.workspace->workspaceID = "w1";
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !postStore.calls.empty(); }));
    EXPECT_TRUE(store->windows().empty());
    EXPECT_EQ(order, (std::vector<std::string>{"open", "post"}));
    EXPECT_EQ(windowManager.opened, std::vector<AppWindow>{AppWindow::aiSession});
    EXPECT_EQ(analytics.usernames.back(), "ada");
    ASSERT_EQ(postStore.calls[0].images.size(), 1u);
    EXPECT_EQ(postStore.calls[0].text, "");
    EXPECT_EQ(postStore.calls[0].workspaceID, "w1");
    const QRect pixels = pixelsBetween({10, 20}, {110, 70}, regions[0].devicePixelRatio);
    const QImage& sent = postStore.calls[0].images[0];
    EXPECT_EQ(sent.size(), pixels.size());
    EXPECT_EQ(nuvlo::testing::patternMismatches(sent, regions[0].rootIndex, pixels.topLeft()), 0);
    // A sent capture, like any other, leaves its windows and the screen's segments for the next
    // capture, which opens in them; what was sent is a copy of its own, untouched by that capture.
    const std::size_t monitors = regions.size();
    clock.advance(std::chrono::minutes(5));
    EXPECT_EQ(store->keptWindows().size(), monitors);
    EXPECT_EQ(x11.keptSegmentCount(), monitors);
    const auto kept = store->keptWindows();

    // With AI replies off, the capture is posted without opening the window.
    store->setShowAIReply([] { return false; });
    QTest::qWait(20);  // the closed views go
    nuvlo::testing::paintPatternOnRoots(1);  // another picture, written into the same segments
    startAndWaitForOverlays();
    EXPECT_EQ(store->windows(), kept);
    EXPECT_EQ(x11.keptSegmentCount(), monitors);
    for (std::size_t i = 0; i < monitors; ++i) {
        EXPECT_EQ(nuvlo::testing::patternMismatches(viewOn(int(i)).monitor().image, regions[i].rootIndex, regions[i].native.topLeft(), 1), 0);
    }
    EXPECT_EQ(nuvlo::testing::patternMismatches(sent, regions[0].rootIndex, pixels.topLeft()), 0);
    dragOn(viewOn(0), {10, 20}, {110, 70});
    QTest::keyClick(&viewOn(0), Qt::Key_Enter);
    ASSERT_TRUE(waitFor([&] { return postStore.calls.size() == 2; }));
    EXPECT_EQ(windowManager.opened.size(), 1u);
}

TEST_F(CaptureOverlayTest, AFailedEncodingLeavesTheClipboardAsItWas) {
    store->setPngEncoder([](QImage) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; });
    startAndWaitForOverlays();
    dragOn(viewOn(0), {10, 20}, {110, 70});
    QGuiApplication::clipboard()->setText("kept");
    QTest::keyClick(&viewOn(0), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return store->windows().empty(); }));  // the capture still ends
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    EXPECT_EQ(store->copyCard(), nullptr);
}

TEST_F(CaptureOverlayTest, AMonitorThatCannotBeReadOpensNothing) {
    auto broken = regions;
    broken[1].native.translate(5000, 0);
    X11ScreenCapture failing(nullptr, [&] { return broken; });
    CaptureStore failingStore(failing, clipboard, clock, privateBus());
    failingStore.setStores(&postStore, &appStore, &windowManager);
    int notifications = 0;
    QObject::connect(&failingStore, &CaptureStore::notificationPosted, [&] { ++notifications; });
    runTask(failingStore.capture());
    EXPECT_TRUE(failingStore.windows().empty());
    EXPECT_EQ(notifications, 0);
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        EXPECT_FALSE(window->title() == "Capture Overlay" && window->isVisible());
    }
}

TEST_F(CaptureOverlayTest, WakingFromSleepClosesEveryOverlay) {
    // A stand-in login manager on the private bus.
    auto manager = QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), "login-manager");
    ASSERT_TRUE(manager.isConnected());
    ASSERT_TRUE(manager.registerService("org.freedesktop.login1"));
    auto signal = [&](bool sleeping) {
        auto message = QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        message << sleeping;
        ASSERT_TRUE(manager.send(message));
    };
    startAndWaitForOverlays();
    signal(true);  // going to sleep leaves the capture alone
    QTest::qWait(200);
    EXPECT_EQ(store->windows().size(), 2u);
    signal(false);
    EXPECT_TRUE(waitFor([&] { return store->windows().empty(); }));
    manager.unregisterService("org.freedesktop.login1");
    QDBusConnection::disconnectFromBus("login-manager");
}

TEST_F(CaptureOverlayTest, AFocusChangeWithAnOverlayGoneFromTheScreenEndsTheCapture) {
    startAndWaitForOverlays();
    viewOn(0).window()->activateWindow();
    ASSERT_TRUE(waitFor([&] { return viewOn(0).window()->isActiveWindow(); }));
    clock.advance(100ms);
    EXPECT_EQ(store->windows().size(), 2u);  // both on screen: nothing closes

    store->windows()[1]->hide();  // something took one overlay off the screen
    viewOn(0).window()->activateWindow();
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(waitFor([&] { return elsewhere.isActiveWindow(); }));
    clock.advance(100ms);
    EXPECT_TRUE(store->windows().empty());
}

}  // namespace
