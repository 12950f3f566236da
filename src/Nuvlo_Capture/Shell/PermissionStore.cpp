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
    const bool x11 = services.session == platformgui::SessionKind::x11;
    probes.canReadScreen = [x11] { return x11 && platformgui::x11CanReadScreen(); };
    probes.notificationsAvailable = [&services] { return services.notifications->isAvailable(); };
    return probes;
}

}  // namespace nuvlo::capture
