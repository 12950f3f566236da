#pragma once

// Links to panes of the desktop's settings and the way to the application's own settings
// window. The settings links name panes of another desktop's settings application; Linux
// desktops have no common counterpart, so the links are built (and can be shown or logged) but
// opening one does nothing.

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "OrvaneUI/Style/Environment.h"

namespace orvane::ui {

enum class AccessibilitySettingsType {
    main, display, zoom, voiceOver, descriptions, captions, audio, keyboard, mouseAndTrackpad, switchControl, dictation,
};

enum class SecuritySettingsType {
    main, general, fileVault, firewall, advanced, privacy, accessibility, assistive, locationServices, contacts,
    diagnosticsAndUsage, calendars, reminders, facebook, linkedIn, twitter, weibo, screenCpature,
};

struct AccessibilitySettings {
    AccessibilitySettingsType type = AccessibilitySettingsType::main;
};
struct SecuritySettings {
    SecuritySettingsType type = SecuritySettingsType::main;
};
struct NotificationSettings {
    std::optional<std::string> bundleIdentifier;  // does not change the link
};

using OpenSettingsType = std::variant<AccessibilitySettings, SecuritySettings, NotificationSettings>;

// "x-apple.systempreferences:<pane>" with "?<anchor>" for a sub-page other than main.
std::string settingsLink(const OpenSettingsType& settings);

void openSettings(const OpenSettingsType& settings);
void openNotificationSettings(const std::optional<std::string>& bundleIdentifier = std::nullopt);
void openSecuritySettings();

// The application registers how its settings window opens (the opener shows and raises it);
// openSettingsWindow() brings the application forward and then opens it (when one is
// registered).
void setSettingsWindowOpener(std::function<void()> opener);
void openSettingsWindow();

// True exactly when XCODE_RUNNING_FOR_PREVIEWS is "1"; read afresh on every call.
bool isRunningForPreviews();

struct IsKeyboardPresentKey {
    using Value = bool;
    static constexpr const char* name = "isKeyboardPresent";
    static Value defaultValue() { return false; }
};

// Keyboard presence as reported to a subscriber: false, once.
void subscribeKeyboardPresence(const std::function<void(bool)>& subscriber);

}  // namespace orvane::ui
