// Hides a Wayland test's windows only once the compositor has answered their last frame.
//
// Qt 6.4's Wayland plugin (Debian 12) answers a window's frame callbacks on a thread of its own
// and destroys the callback there before taking the lock under which hiding or destroying the
// window destroys it too. A window hidden or destroyed on the main thread while its frame is
// being answered destroys the callback twice, and libwayland aborts the whole process from that
// thread ("wl_proxy_unref: Assertion `proxy->refcount > 0' failed"). Later Qt releases take the
// lock first. A test that tears its windows down right after they drew (the desktop's focus
// moved and they drew again) meets that moment now and then on a busy machine.
//
// So the windows stop drawing first (their expose, update and paint events are eaten), and each
// is hidden at the second update Qt delivers after that: Qt delivers an update only once no
// frame of the window is unanswered, except one answer's delivery already on its way when the
// drawing stopped, which may come while the next frame is still out; the second comes after
// that frame's answer too.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace nuvlo::testing {

class FramesAnswered final : public QObject {
public:
    // Hides every shown top-level window once its frames are answered; a window the compositor
    // stopped answering (covered, or on no output) is hidden after `timeoutMs`.
    static void hideShownWindows(int timeoutMs = 3000) {
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
        FramesAnswered filter;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (!window->isVisible() || !window->handle()) continue;
            filter.windows_.push_back({window, 0});
            window->installEventFilter(&filter);
            // A widget's window draws when the widget is told to.
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->windowHandle() == window) widget->installEventFilter(&filter);
            }
            window->requestUpdate();
        }
        const auto answered = [&] {
            return std::all_of(filter.windows_.begin(), filter.windows_.end(), [](const Shown& w) { return !w.window || w.updates < 0; });
        };
        if (!QTest::qWaitFor(answered, timeoutMs)) {
            for (Shown& shown : filter.windows_) {
                if (shown.window && shown.updates >= 0) filter.hide(shown);
            }
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) widget->removeEventFilter(&filter);
        for (const Shown& shown : filter.windows_) {
            if (shown.window) shown.window->removeEventFilter(&filter);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Paint:
        case QEvent::UpdateLater:
            return true;
        case QEvent::UpdateRequest: {
            const auto found = std::find_if(windows_.begin(), windows_.end(), [&](const Shown& w) { return w.window == watched; });
            if (found == windows_.end()) return true;  // a widget's own: it draws no more
            if (found->updates >= 0 && ++found->updates >= 2) {
                hide(*found);
            } else if (found->updates >= 0) {
                found->window->requestUpdate();
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    struct Shown {
        QPointer<QWindow> window;
        // Updates delivered since the drawing stopped; -1 once hidden.
        int updates = 0;
    };

    static void hide(Shown& shown) {
        shown.updates = -1;
        shown.window->hide();
    }

    std::vector<Shown> windows_;
};

}  // namespace nuvlo::testing
