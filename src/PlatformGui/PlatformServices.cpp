#include "PlatformGui/PlatformServices.h"

#include <QApplication>
#include <QGuiApplication>

#include "PlatformGui/Backends/NullBackend.h"
#include "PlatformGui/Backends/QtTray.h"
#include "PlatformGui/Backends/X11GlobalHotkey.h"
#include "PlatformGui/Backends/X11ScreenCapture.h"
#include "PlatformGui/Clipboard/QtClipboard.h"
#include "PlatformGui/Notifications/DBusNotifications.h"

namespace nuvlo::platformgui {

SessionKind sessionKindOf(std::string_view qpaPlatformName) {
    if (qpaPlatformName == "xcb") return SessionKind::x11;
    if (qpaPlatformName.starts_with("wayland")) return SessionKind::wayland;
    return SessionKind::none;
}

PlatformServices loadPlatformServices(SessionKind session) {
    PlatformServices services;
    services.session = session;
    // Qt's clipboard serves both desktop sessions; without one, copies stay in memory.
    if (session == SessionKind::none) {
        services.clipboard = std::make_unique<InMemoryClipboard>();
    } else {
        services.clipboard = std::make_unique<QtClipboard>();
    }
    if (session == SessionKind::x11) {
        services.screenCapture = std::make_unique<X11ScreenCapture>();
    } else {
        services.screenCapture = std::make_unique<NullScreenCapture>();
    }
    // Both need the running application's own connection to the desktop: without a GUI
    // application (a plain core application) they are the null forms.
    const bool x11Connected = qGuiApp && qGuiApp->nativeInterface<QNativeInterface::QX11Application>() &&
                              qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const bool widgets = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (session == SessionKind::x11 && x11Connected) {
        services.hotkey = std::make_unique<X11GlobalHotkey>();
    } else {
        services.hotkey = std::make_unique<NullGlobalHotkey>();
    }
    // Qt's tray icon reaches a tray host of either session (or reports that there is none).
    if (session == SessionKind::none || !widgets) {
        services.tray = std::make_unique<NullTray>();
    } else {
        services.tray = std::make_unique<QtTray>();
    }
    // Desktop sessions of either kind reach the notification server on the session bus.
    if (session == SessionKind::none) {
        services.notifications = std::make_unique<NullNotifications>();
    } else {
        services.notifications = std::make_unique<DBusNotifications>();
    }
    return services;
}

PlatformServices loadPlatformServices() {
    return loadPlatformServices(sessionKindOf(QGuiApplication::platformName().toStdString()));
}

}  // namespace nuvlo::platformgui
