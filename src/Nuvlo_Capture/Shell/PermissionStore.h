#pragma once

// What the program knows about the two things a capture needs from the desktop: reading the
// screen, and a notification service to report the result. Linux desktops ask no permission for
// either; the store checks whether each works: the screen can be read (on X11 one pixel of the
// root window), a notification server is on the session bus. Both flags start false and change
// only on refresh or a request, on the main thread.

#include <QCoroTask>

#include <functional>

#include "NuvloRuntime/Published.h"

namespace nuvlo::capture {

class PermissionStore {
public:
    struct Probes {
        std::function<bool()> canReadScreen;
        std::function<QCoro::Task<bool>()> notificationsAvailable;
    };

    explicit PermissionStore(Probes probes) : probes_(std::move(probes)) {}
    virtual ~PermissionStore() = default;

    runtime::ChangeSignal changed;
    runtime::Published<bool> isScreenRecordingPermissionAllowed{changed, false};
    runtime::Published<bool> isNotificationAllowed{changed, false};

    // Reads both again.
    virtual QCoro::Task<void> refresh();
    // There is no prompt to show: the first request in a run checks again, later ones do the same
    // (there is no settings page that grants it).
    void requestScreenRecordingPermission();
    // Checks for a notification server again.
    virtual QCoro::Task<void> requestNotificationPermission();

    bool isFirstRequestScreenRecordingPermission() const noexcept { return firstScreenRequest_; }

private:
    Probes probes_;
    bool firstScreenRequest_ = true;
};

}  // namespace nuvlo::capture

namespace nuvlo::platformgui {
struct PlatformServices;
}

namespace nuvlo::capture {

// The checks of the running session: the screen is readable on X11 when a pixel can be read, on
// Wayland always (the portal answers only to a capture), in other sessions never; notifications
// through the session's notification service. `services` must outlive the store.
PermissionStore::Probes sessionPermissionProbes(platformgui::PlatformServices& services);

}  // namespace nuvlo::capture
