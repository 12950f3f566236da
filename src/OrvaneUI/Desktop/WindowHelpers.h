#pragma once

// Window chores of the application's widgets: bringing the application forward, following the
// window that hosts a widget, and the activation policy of a tray application.
//
// The activation policy (whether the application shows a dock icon and an application menu)
// has no X11 counterpart: the kit keeps the rule and the recorded policy, so the application's
// logic stays the same and testable, and changing it does nothing on screen. The same holds for
// window animation behaviours.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace orvane::ui {

enum class ActivationPolicy { regular, accessory };

enum class FakeNSWindowAnimationBehavior { defaultBehavior, none, documentWindow, utilityWindow, alertPanel };

// What the policy rule asks of one top-level window.
struct WindowFacts {
    bool hasIdentifier = false;  // windows opened by the application carry an object name
    bool canBecomeKey = false;
    bool isVisible = false;
};

// The rule after a window closed: accessory when no window with an identifier that can become
// key is visible any more; otherwise the policy stays as it is.
ActivationPolicy activationPolicyAfterClose(const std::vector<WindowFacts>& windows, ActivationPolicy current);
WindowFacts factsOf(const QWidget* window);

ActivationPolicy currentActivationPolicy();
void setActivationPolicy(ActivationPolicy policy);
// Applies the rule to the application's top-level windows now.
void updateActivationPolicy();

// Brings the application forward: its active window, else the visible top-level window shown
// last, is raised and activated. Nothing when no window is visible.
void activateApp();

// Window animation behaviours do not exist on X11: nothing happens.
inline void windowAnimationBehavior(QWidget*, FakeNSWindowAnimationBehavior) {}

// Calls `action` with the window hosting `widget` each time the widget is shown, synchronously.
void onHostingWindow(QWidget* widget, std::function<void(QWidget*)> action);
// Hands the hosting window to `store` on the next turn of the event loop, each time `widget` is
// shown.
void bindWindow(QWidget* widget, std::function<void(QWidget*)> store);

// The activation policy of the window hosting `widget`: when the widget is shown the application
// comes forward (not when its window is shown without activating); when its window becomes
// active the application becomes regular; after a window closes (any window until the hosting
// window is known) the rule runs.
class AutoActivationPolicy final : public QObject {
public:
    explicit AutoActivationPolicy(QWidget* widget);

    QWidget* window() const { return window_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* widget_;
    QPointer<QWidget> window_;
};

inline AutoActivationPolicy* autoActivationPolicy(QWidget* widget) { return new AutoActivationPolicy(widget); }

}  // namespace orvane::ui
