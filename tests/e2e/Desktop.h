#pragma once

// The test's hands and eyes on the X display: keys and mouse through xdotool (real input
// events, as a user's), the program's windows found by their titles, and pictures of whole
// screens and windows read back from the X server. The display has two screens of different
// sizes, as two monitors: the main one (1920x1080) and a second one (1280x1024).

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <stdexcept>

class QScreen;

namespace nuvlo::e2e {

class DesktopError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace desktop {

// Runs xdotool with these arguments to its end; throws DesktopError when it fails.
QString xdotool(const QStringList& arguments);
void key(const QString& keys);
// Presses the left button at `from` on screen `screen` and lets go at `to`, moving in steps.
void drag(int screen, QPoint from, QPoint to);

// The title pattern of the program's conversation window (the capture queue), for windows().
inline const QString kConversationWindow = QStringLiteral("^Nuvlo Capture$");

// The visible windows whose title matches `pattern` (a regular expression), as X window IDs.
QStringList windows(const QString& pattern);
// The same, waited for until there are `count` of them or `timeout` has passed.
QStringList waitForWindows(const QString& pattern, qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
QString windowTitle(const QString& window);
// Gives the window the keyboard focus (there is no window manager to do it).
void focus(const QString& window);

// Asks the window manager to maximise the window, or to give it its own size back, as its title
// bar's button does.
void maximize(const QString& window, bool maximized);

// The main and the second monitor.
QScreen* mainScreen();
QScreen* secondScreen();
QImage grabScreen(QScreen* screen);
QImage grabArea(QScreen* screen, const QRect& area);
QImage grabWindow(const QString& window);
// The whole first screen of another X display (":140"), read through a connection of its own.
QImage grabDisplay(const QString& display);
// Saves a picture under <build>/screenshots/e2e/<name>.png; its path.
QString saveScreenshot(const QImage& image, const QString& name);

}  // namespace desktop

}  // namespace nuvlo::e2e
