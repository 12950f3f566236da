#include "OrvaneUI/Desktop/WindowHelpers.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>

#include "NuvloRuntime/Logging.h"

namespace orvane::ui {

namespace {

ActivationPolicy& recordedPolicy() {
    static ActivationPolicy policy = ActivationPolicy::regular;
    return policy;
}

// The top-level widget shown last, for activateApp.
QPointer<QWidget>& lastShownWindow() {
    static QPointer<QWidget> window;
    return window;
}

class HostingWindowWatcher final : public QObject {
public:
    HostingWindowWatcher(QWidget* widget, std::function<void(QWidget*)> action, bool deferred)
        : QObject(widget), action_(std::move(action)), deferred_(deferred) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != parent() || event->type() != QEvent::Show) return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if (deferred_) {
            QMetaObject::invokeMethod(
                this, [this, guard = QPointer<QWidget>(window)] { action_(guard.data()); }, Qt::QueuedConnection);
        } else {
            action_(window);
        }
        return false;
    }

private:
    std::function<void(QWidget*)> action_;
    bool deferred_;
};

}  // namespace

ActivationPolicy activationPolicyAfterClose(const std::vector<WindowFacts>& windows, ActivationPolicy current) {
    const bool anyCounts = std::any_of(windows.begin(), windows.end(), [](const WindowFacts& facts) {
        return facts.hasIdentifier && facts.canBecomeKey && facts.isVisible;
    });
    return anyCounts ? current : ActivationPolicy::accessory;
}

WindowFacts factsOf(const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    const bool transient = type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen ||
                           window->testAttribute(Qt::WA_ShowWithoutActivating) ||
                           window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
    return {!window->objectName().isEmpty(), !transient, window->isVisible()};
}

ActivationPolicy currentActivationPolicy() { return recordedPolicy(); }

void setActivationPolicy(ActivationPolicy policy) {
    if (policy == recordedPolicy()) return;
    recordedPolicy() = policy;
    nuvlo::runtime::logger("WindowHelpers")
        ->debug("Activation policy: {}", policy == ActivationPolicy::regular ? "regular" : "accessory");
}

void updateActivationPolicy() {
    std::vector<WindowFacts> facts;
    for (const QWidget* window : QApplication::topLevelWidgets()) facts.push_back(factsOf(window));
    setActivationPolicy(activationPolicyAfterClose(facts, currentActivationPolicy()));
}

void activateApp() {
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr && lastShownWindow() && lastShownWindow()->isVisible()) window = lastShownWindow();
    if (window == nullptr) {
        for (QWidget* candidate : QApplication::topLevelWidgets()) {
            if (candidate->isVisible() && factsOf(candidate).canBecomeKey) window = candidate;
        }
    }
    if (window == nullptr) return;
    window->raise();
    window->activateWindow();
}

void onHostingWindow(QWidget* widget, std::function<void(QWidget*)> action) {
    new HostingWindowWatcher(widget, std::move(action), false);
}

void bindWindow(QWidget* widget, std::function<void(QWidget*)> store) {
    new HostingWindowWatcher(widget, std::move(store), true);
}

AutoActivationPolicy::AutoActivationPolicy(QWidget* widget) : QObject(widget), widget_(widget) {
    widget->installEventFilter(this);
    qApp->installEventFilter(this);
}

bool AutoActivationPolicy::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_ && event->type() == QEvent::Show) {
        lastShownWindow() = widget_->window();
        // A window shown again behind the one the user is in (shown without activating, as a
        // capture brings back what it put away) leaves the keyboard there.
        if (!widget_->window()->testAttribute(Qt::WA_ShowWithoutActivating)) {
            activateApp();
            if (window_) {
                window_->show();
                window_->raise();
                window_->activateWindow();
            }
        }
        QMetaObject::invokeMethod(
            this, [this, window = QPointer<QWidget>(widget_->window())] { window_ = window; }, Qt::QueuedConnection);
        return false;
    }
    if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow()) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::WindowActivate) {
        QMetaObject::invokeMethod(
            this,
            [this, active = QPointer<QWidget>(window)] {
                if (window_ && active == window_) setActivationPolicy(ActivationPolicy::regular);
            },
            Qt::QueuedConnection);
    } else if (event->type() == QEvent::Close && (!window_ || window == window_)) {
        // After the close has finished, so the closing window no longer counts.
        QMetaObject::invokeMethod(this, [] { updateActivationPolicy(); }, Qt::QueuedConnection);
    }
    return false;
}

}  // namespace orvane::ui
