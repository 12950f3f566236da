#pragma once

// The process-wide part of the shell that no window owns: the global capture hotkey, kept in step
// with the settings' hotkey recorder; the click on a capture notification, which opens the created
// post; and the actions of the tray menu.

#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "Nuvlo_Capture/Shell/HotkeyValue.h"
#include "Nuvlo_Capture/Shell/TrayMenu.h"
#include "PlatformGui/Hotkey/DesktopShortcutSettings.h"
#include "PlatformGui/Hotkey/GlobalHotkey.h"

namespace nuvlo::platformgui {
class Notifications;
}

namespace nuvlo::capture {

class AppSettings;
class PermissionStore;
class ShellTelemetry;
class ShellWindows;

class ShellDelegate {
public:
    struct Dependencies {
        AppSettings& settings;
        platformgui::GlobalHotkey& hotkey;
        PermissionStore& permissions;
        ShellWindows& windows;
        ShellTelemetry& telemetry;
        // The web application's host: the only host a notification may open.
        std::string webApplicationHost;
        // Opens a link in the user's browser.
        std::function<void(const QUrl&)> openURL;
        // Tells the user why the hotkey does nothing (another program holds it, the session has
        // no global hotkeys).
        std::function<void(const std::string&)> reportHotkeyProblem;
        // Every press of the capture hotkey.
        std::function<void()> captureKeydown;
        std::function<void()> openSettings;
        std::function<void()> quit;
        std::function<void()> update;
        // The hotkey held changed (grabbed, released for the recorder, replaced): whatever
        // shows it (the tray menu) reads isHotkeyActive() and the settings again.
        std::function<void()> hotkeyStateChanged;
        // The desktop's own shortcut settings, where the hotkey cannot be held (GNOME on
        // Wayland); null or unavailable elsewhere.
        platformgui::DesktopShortcutSettings* desktopShortcuts = nullptr;
    };

    explicit ShellDelegate(Dependencies dependencies);

    // Grabs the stored hotkey and listens to notification clicks.
    void launch(platformgui::Notifications* notifications);

    // Grabs the hotkey stored in the settings in place of the one held.
    void registerCaptureHotkey();
    // The recorder opened: the hotkey stops working until it is cancelled or applied.
    void hotkeyWillBeginChange();
    void hotkeyWillCancelChange();
    // A new hotkey is stored.
    void hotkeyDidChange();
    // Whether another program holds `hotkey` system-wide, so it would never reach us.
    bool isHotkeyHeldElsewhere(const HotkeyValue& hotkey) const;

    // A capture notification was clicked: its "link" opens when it is an http(s) link to the web
    // application.
    void notificationActivated(const std::map<std::string, std::string>& userInfo);
    // The link a notification may open, or nothing.
    static std::optional<QUrl> openableLink(const std::map<std::string, std::string>& userInfo, const std::string& webApplicationHost);

    // The tray menu's items, wired to this delegate.
    TrayMenuActions menuActions();
    void capture();
    void openCaptureQueue();

    // The command to bind in the desktop's own keyboard settings where the session lets no
    // program grab keys; empty where the hotkey is grabbed.
    QString desktopShortcutCommand() const { return deps_.hotkey.desktopShortcutCommand(); }

    // The desktop's shortcut settings the settings page offers to add the hotkey to: only where
    // the hotkey cannot be held and the desktop keeps such settings; null otherwise.
    platformgui::DesktopShortcutSettings* desktopShortcutSettings() const;
    // Our entry there runs the capture command for the stored hotkey (added or given that key).
    // Throws PlatformGuiError.
    void addDesktopShortcut();
    // Our entry there is gone. Throws PlatformGuiError.
    void removeDesktopShortcut();

    bool isHotkeyActive() const noexcept { return registered_.has_value() && !paused_; }

private:
    void grab(const platformgui::HotkeyChord& chord);
    void track(const std::string& event, std::optional<std::string> source = std::nullopt);
    void announceHotkeyState();

    Dependencies deps_;
    std::optional<platformgui::HotkeyChord> registered_;
    bool paused_ = false;
};

}  // namespace nuvlo::capture
