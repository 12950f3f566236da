// Hides a Wayland test's windows only once the compositor has answered their last frame.
//
// Qt 6.4's Wayland plugin (Debian 12) answers a window's frame callbacks on a thread of its own
// and destroys the callback there before taking the lock under which hiding or destroying the
// window destroys it too. A window hidden or destroyed on the main thread while its frame is
// being answered destroys the callback twice, and libwayland aborts the whole process
// ("wl_proxy_unref: Assertion `proxy->refcount > 0' failed") or the thread runs on into the
// freed window. Later Qt releases take the lock first. A test that tears its windows down right
// after they drew (the desktop's focus moved and they drew again) meets that moment now and then
// on a busy machine; asking for one more update, which Qt delivers only after the compositor's
// answer to the frame in flight, and hiding the window as it arrives, before it draws again,
// leaves no callback to destroy.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace nuvlo::testing {

class FramesAnswered final : public QObject {
public:
    // Hides every shown top-level window once its frame in flight is answered; a window the
    // compositor stopped answering (covered, or on no output) is hidden after `timeoutMs`.
    static void hideShownWindows(int timeoutMs = 3000) {
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
        FramesAnswered filter;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (!window->isVisible() || !window->handle()) continue;
            filter.waiting_.push_back(window);
            window->installEventFilter(&filter);
            window->requestUpdate();
        }
        const auto answered = [&] {
            return std::none_of(filter.waiting_.begin(), filter.waiting_.end(), [](const QPointer<QWindow>& w) { return bool(w); });
        };
        if (QTest::qWaitFor(answered, timeoutMs)) return;
        for (const QPointer<QWindow>& window : filter.waiting_) {
            if (!window) continue;
            window->removeEventFilter(&filter);
            window->hide();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest) return false;
        auto* window = static_cast<QWindow*>(watched);
        window->removeEventFilter(this);
        std::erase_if(waiting_, [&](const QPointer<QWindow>& w) { return w == window || !w; });
        // Now, before anything draws another frame.
        window->hide();
        return true;
    }

private:
    std::vector<QPointer<QWindow>> waiting_;
};

}  // namespace nuvlo::testing
