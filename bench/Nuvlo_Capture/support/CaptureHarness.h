#pragma once

// The capture as the application runs it (the X11 screen capture, the capture store, its overlay
// windows), with stand-ins for the stores a capture hands its result to, and a way to tell when
// every overlay has been painted and its pixels have reached the X server.

#include <QApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <stdexcept>

#include "Figures.h"
#include "IdleCaptureServices.h"
#include "Nuvlo_Capture/CaptureStore.h"
#include "Nuvlo_Capture/Overlay/CaptureOverlayView.h"
#include "Nuvlo_Capture/Overlay/CaptureOverlayWindow.h"
#include "Nuvlo_Capture/Overlay/CopyDoneCard.h"  // CaptureStore.h needs it complete
#include "Platform/Runtime/SystemClock.h"
#include "PlatformGui/Backends/X11ScreenCapture.h"
#include "PlatformGui/Clipboard/QtClipboard.h"

namespace nuvlo::bench {

inline xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) throw std::runtime_error("the benchmark needs an X server (QT_QPA_PLATFORM=xcb)");
    return x11->connection();
}

// Returns once the X server has handled every request sent on the connection so far.
inline void roundTrip(xcb_connection_t* connection) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

class CaptureHarness final : public QObject {
public:
    CaptureHarness()
        : store_(screenCapture_, clipboard_, platform::systemClock(), QDBusConnection::sessionBus()) {
        store_.setStores(&postStore_, &appStore_, &windowManager_);
        qApp->installEventFilter(this);
        // Posted once the monitors are frozen, as the first overlay is about to open.
        connect(&store_, &capture::CaptureStore::notificationPosted, this, [this](const QString& name) {
            if (name == QLatin1String(capture::CaptureStore::kWillBeginCaptureProcess) && !frozenAt_) frozenAt_ = BenchClock::now();
        });
    }
    ~CaptureHarness() override { qApp->removeEventFilter(this); }

    capture::CaptureStore& store() { return store_; }
    platformgui::X11ScreenCapture& screenCapture() { return screenCapture_; }

    // Starts a capture the way the menu and the hotkey do, and runs the event loop until every
    // overlay has painted and the X server has received those pixels. That moment, or nothing
    // when it did not come within ten seconds.
    std::optional<BenchClock::time_point> captureUntilPainted() {
        painted_.clear();
        frozenAt_.reset();
        store_.startCapture();
        if (!runEventsUntil([this] { return everyOverlayPainted(); }, std::chrono::seconds(10))) return std::nullopt;
        roundTrip(qtConnection());
        return BenchClock::now();
    }

    // When the last capture had every monitor frozen.
    std::optional<BenchClock::time_point> frozenAt() const { return frozenAt_; }

    // Ends the capture and waits until its windows are off the screen (the store keeps them).
    bool closeOverlays() {
        store_.closeAllOverlayWindows();
        return runEventsUntil(
            [] {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (qobject_cast<capture::CaptureOverlayWindow*>(widget) && widget->isVisible()) return false;
                }
                return true;
            },
            std::chrono::seconds(5));
    }

    // The bytes of the frozen pictures now shown.
    qsizetype frozenBytes() const {
        qsizetype bytes = 0;
        for (const auto* window : store_.windows()) bytes += window->view().monitor().image.sizeInBytes();
        return bytes;
    }

    // Lets the event loop run for a while (a pause between timed runs).
    static void settle(std::chrono::milliseconds duration) {
        const auto until = BenchClock::now() + duration;
        runEventsUntil([until] { return BenchClock::now() >= until; }, duration + std::chrono::seconds(1));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (auto* view = qobject_cast<capture::CaptureOverlayView*>(watched)) painted_.insert(view);
        }
        return false;
    }

private:
    bool everyOverlayPainted() const {
        if (store_.windows().empty()) return false;
        for (const auto* window : store_.windows()) {
            if (!painted_.contains(&window->view())) return false;
        }
        return true;
    }

    template <class Condition>
    static bool runEventsUntil(Condition condition, std::chrono::milliseconds limit) {
        // A short tick bounds each wait for events without spinning the processor.
        QTimer tick;
        tick.start(2);
        const auto deadline = BenchClock::now() + limit;
        while (!condition()) {
            if (BenchClock::now() >= deadline) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    platformgui::X11ScreenCapture screenCapture_;
    platformgui::QtClipboard clipboard_;
    IdlePostStore postStore_;
    IdleAppStore appStore_;
    IdleWindowManager windowManager_;
    capture::CaptureStore store_;
    std::set<const QObject*> painted_;
    std::optional<BenchClock::time_point> frozenAt_;
};

}  // namespace nuvlo::bench
