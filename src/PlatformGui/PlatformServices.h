#pragma once

#include <memory>
#include <string_view>

#include "PlatformGui/Clipboard/Clipboard.h"
#include "PlatformGui/Hotkey/DesktopShortcutSettings.h"
#include "PlatformGui/Hotkey/GlobalHotkey.h"
#include "PlatformGui/Notifications/Notifications.h"
#include "PlatformGui/ScreenCapture/ScreenCapture.h"
#include "PlatformGui/Tray/Tray.h"

namespace nuvlo::platformgui {

struct DBusNotificationsConfiguration;

// Which desktop session the program runs in, from Qt's platform plug-in name.
enum class SessionKind {
    x11,      // "xcb" (also XWayland-only programs)
    wayland,  // "wayland", "wayland-egl"
    none,     // "offscreen", "minimal" and anything else: no desktop services
};

SessionKind sessionKindOf(std::string_view qpaPlatformName);

// The Qt platform plug-ins to try, for QT_QPA_PLATFORM before the application starts: in a Wayland
// session (XDG_SESSION_TYPE "wayland", or a WAYLAND_DISPLAY) Wayland first and X11 through
// XWayland when Qt's Wayland plug-in is missing; empty elsewhere, leaving Qt's own choice.
std::string preferredQtPlatforms(std::string_view xdgSessionType, std::string_view waylandDisplay);
// Sets QT_QPA_PLATFORM from the environment when the user has not set it.
void choosePreferredQtPlatform();

// The desktop services of one session, made once by the composition root and passed on.
struct PlatformServices {
    SessionKind session = SessionKind::none;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<ScreenCapture> screenCapture;
    std::unique_ptr<GlobalHotkey> hotkey;
    // Where `hotkey` cannot hold keys, the desktop's own shortcut settings may run the capture.
    std::unique_ptr<DesktopShortcutSettings> desktopShortcuts;
    std::unique_ptr<Tray> tray;
    std::unique_ptr<Notifications> notifications;
};

// Picks the backend of `session`. Every service is present; one the backend lacks is its null
// form, which reports the service missing. Notifications name their sender as `notifications`
// says; without it, as the running application names itself to Qt.
PlatformServices loadPlatformServices(SessionKind session);
PlatformServices loadPlatformServices(SessionKind session, const DBusNotificationsConfiguration& notifications);
// The same for the running QGuiApplication's session.
PlatformServices loadPlatformServices();
PlatformServices loadPlatformServices(const DBusNotificationsConfiguration& notifications);

}  // namespace nuvlo::platformgui
