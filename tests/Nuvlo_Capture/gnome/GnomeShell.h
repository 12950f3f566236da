#pragma once

// The headless gnome-shell of the gnome tests (scripts/lib/services.sh start_gnome), driven over
// its session bus as GNOME's own helpers drive it: pictures of the screen through the shell's
// screenshot service (callers owning the name of GNOME's screenshot tool may use it), the
// pointer through mutter's remote desktop service, the screenshot permission
// through the portal's permission store, keys through the same remote desktop service. Every
// failure throws GnomeShellError.

#include <QDBusConnection>
#include <QImage>
#include <QPoint>
#include <QString>

#include <stdexcept>
#include <vector>

namespace nuvlo::testing {

class GnomeShellError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GnomeShell {
public:
    GnomeShell();
    ~GnomeShell();
    GnomeShell(const GnomeShell&) = delete;
    GnomeShell& operator=(const GnomeShell&) = delete;

    // What the virtual monitor shows now, without the pointer.
    QImage screenshot();
    // Leaves the overview, which the shell shows after it starts.
    void hideOverview();

    // The portal's answer for screenshots of programs outside a sandbox: "yes", "no", or none
    // (the portal asks in a dialog).
    void setScreenshotPermission(const QString& answer);
    void clearScreenshotPermission();

    // The pointer to a point of the monitor (from its top-left corner), its left button.
    void movePointerTo(QPoint point);
    void pressButton(bool pressed);
    // Keys of the session's keyboard (evdev codes, as <linux/input-event-codes.h> names them)
    // pressed in order and released in reverse, as a hand plays a chord.
    void pressChord(const std::vector<int>& keys);

private:
    void startInput();

    QDBusConnection screenshots_;
    QString inputSession_;
    QPoint pointer_;
};

}  // namespace nuvlo::testing
