#include "Nuvlo_Capture/Shell/PermissionStore.h"

#include "PlatformGui/Backends/X11ScreenAccess.h"
#include "PlatformGui/PlatformServices.h"

namespace nuvlo::capture {

QCoro::Task<void> PermissionStore::refresh() {
    isScreenRecordingPermissionAllowed.set(probes_.canReadScreen && probes_.canReadScreen());
    bool notifications = false;
    if (probes_.notificationsAvailable) {
        QCoro::Task<bool> check = probes_.notificationsAvailable();
        notifications = co_await check;
    }
    isNotificationAllowed.set(notifications);
}

void PermissionStore::requestScreenRecordingPermission() {
    firstScreenRequest_ = false;
    isScreenRecordingPermissionAllowed.set(probes_.canReadScreen && probes_.canReadScreen());
}

QCoro::Task<void> PermissionStore::requestNotificationPermission() {
    bool notifications = false;
    if (probes_.notificationsAvailable) {
        QCoro::Task<bool> check = probes_.notificationsAvailable();
        notifications = co_await check;
    }
    isNotificationAllowed.set(notifications);
}

PermissionStore::Probes sessionPermissionProbes(platformgui::PlatformServices& services) {
    PermissionStore::Probes probes;
    // On Wayland only the desktop portal can tell, and only by taking the picture: a portal that
    // is missing or refuses ends that capture with a message saying so.
    const platformgui::SessionKind session = services.session;
    probes.canReadScreen = [session] {
        return session == platformgui::SessionKind::wayland || (session == platformgui::SessionKind::x11 && platformgui::x11CanReadScreen());
    };
    probes.notificationsAvailable = [&services] { return services.notifications->isAvailable(); };
    return probes;
}

}  // namespace nuvlo::capture
