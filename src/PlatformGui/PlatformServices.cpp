#include "PlatformGui/PlatformServices.h"

#include <QApplication>
#include <QDBusConnection>
#include <QGuiApplication>

#include "PlatformGui/Backends/GnomeCustomShortcut.h"
#include "PlatformGui/Backends/NullBackend.h"
#include "PlatformGui/Backends/QtTray.h"
#include "PlatformGui/Backends/X11GlobalHotkey.h"
#include "PlatformGui/Backends/WaylandGlobalShortcuts.h"
#include "PlatformGui/Backends/WaylandScreenCapture.h"
#include "PlatformGui/Backends/X11ScreenCapture.h"
#include "PlatformGui/Clipboard/QtClipboard.h"
#include "PlatformGui/Notifications/DBusNotifications.h"

namespace nuvlo::platformgui {

SessionKind sessionKindOf(std::string_view qpaPlatformName) {
    if (qpaPlatformName == "xcb") return SessionKind::x11;
    if (qpaPlatformName.starts_with("wayland")) return SessionKind::wayland;
    return SessionKind::none;
}

std::string preferredQtPlatforms(std::string_view xdgSessionType, std::string_view waylandDisplay) {
    if (xdgSessionType == "wayland" || !waylandDisplay.empty()) return "wayland;xcb";
    return {};
}

void choosePreferredQtPlatform() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
    const std::string platforms =
        preferredQtPlatforms(qgetenv("XDG_SESSION_TYPE").toStdString(), qgetenv("WAYLAND_DISPLAY").toStdString());
    if (!platforms.empty()) qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(platforms));
}

PlatformServices loadPlatformServices(SessionKind session) {
    return loadPlatformServices(session, DBusNotificationsConfiguration::ofApplication());
}

PlatformServices loadPlatformServices(SessionKind session, const DBusNotificationsConfiguration& notifications) {
    PlatformServices services;
    services.session = session;
    // Qt's clipboard serves both desktop sessions; without one, copies stay in memory.
    if (session == SessionKind::none) {
        services.clipboard = std::make_unique<InMemoryClipboard>();
    } else {
        services.clipboard = std::make_unique<QtClipboard>();
    }
    // Qt on XWayland is an X11 session to us: its screens and windows are X11's.
    if (session == SessionKind::x11) {
        services.screenCapture = std::make_unique<X11ScreenCapture>();
    } else if (session == SessionKind::wayland) {
        auto capture = std::make_unique<WaylandScreenCapture>();
        // GNOME's portal keeps its screenshot answer in the permission store and asks in a
        // dialog of its own while it keeps none; the shell holds notifications back meanwhile,
        // so the capture explains the dialog before it comes.
        if (GnomeCustomShortcut::isGnomeDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"))) {
            capture->setPermissionStore(QString::fromLatin1(WaylandScreenCapture::kPermissionStoreService));
        }
        // KDE's portal takes its pictures from KWin, which may have none to give.
        if (qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':').contains(QLatin1String("KDE"))) {
            capture->setCompositorScreenshotService(QString::fromLatin1(WaylandScreenCapture::kKWinScreenshotService));
        }
        capture->setOutputPixels(WaylandScreenCapture::outputPixelsFor(qEnvironmentVariable("XDG_CURRENT_DESKTOP")));
        services.screenCapture = std::move(capture);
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
    } else if (session == SessionKind::wayland && QDBusConnection::sessionBus().isConnected()) {
        services.hotkey = std::make_unique<WaylandGlobalShortcuts>();
    } else {
        services.hotkey = std::make_unique<NullGlobalHotkey>();
    }
    // GNOME's Wayland sessions give programs no global shortcut; its settings take ours.
    if (session == SessionKind::wayland && GnomeCustomShortcut::isGnomeDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"))) {
        services.desktopShortcuts = std::make_unique<GnomeCustomShortcut>();
    } else {
        services.desktopShortcuts = std::make_unique<NullDesktopShortcutSettings>();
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
        services.notifications = std::make_unique<DBusNotifications>(QDBusConnection::sessionBus(), notifications);
    }
    return services;
}

PlatformServices loadPlatformServices() {
    return loadPlatformServices(sessionKindOf(QGuiApplication::platformName().toStdString()));
}

PlatformServices loadPlatformServices(const DBusNotificationsConfiguration& notifications) {
    return loadPlatformServices(sessionKindOf(QGuiApplication::platformName().toStdString()), notifications);
}

}  // namespace nuvlo::platformgui
