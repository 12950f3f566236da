#pragma once

// Closing the application's windows. A window is "identified" when it has an object name: the
// windows the window manager builds carry their identifier there, the capture overlays carry none.
// Only windows the desktop's window manager looks after count: the status icon of a legacy tray
// is a top-level window of the program too (named, visible, docked in the panel), and closing it
// would take the icon out of the panel for the rest of the run.

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

namespace nuvlo::capture {

// Whether `window` is one of the application's own windows that "close every window" may close:
// identified, visible, managed by the window manager and able to take the keyboard.
bool isClosableApplicationWindow(const QWidget* window);

// The windows whose title is none of `titles` (exact, case-sensitive), in their given order.
std::vector<QWidget*> windowsNotTitled(const std::vector<QWidget*>& windows, const std::vector<std::string>& titles);

// Closes every identified window of the application that can take the keyboard and is visible,
// unless its title is one of `titles`. A sign-out keeps the onboarding (kOnboardingWindowTitle).
void closeWindows(const std::vector<std::string>& titles);

// A window the capture put out of its way, and where it stood (its content's top-left corner,
// inside the window manager's frame).
struct PutAwayWindow {
    QPointer<QWidget> window;
    QPoint position;
};

// Hides the windows closeWindows({}) would close, without closing them (their pages, fields and
// open dialogs stay as they are), and says which they were, in stacking order as Qt lists them.
std::vector<PutAwayWindow> putAwayWindows();
// Shows again, where they stood, the windows put away that still exist and are still hidden;
// none of them takes the keyboard.
void bringBack(const std::vector<PutAwayWindow>& windows);

// Brings a window to the user however it was left: hidden by its close button, minimised, or
// behind others.
void presentWindow(QWidget* window);

// Escape and Ctrl+W (the desktop's Close key) close `window`, as in other dialogs of the desktop.
void closeOnEscapeAndCloseKey(QWidget* window);

}  // namespace nuvlo::capture
