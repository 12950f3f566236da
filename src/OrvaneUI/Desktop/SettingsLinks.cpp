#include "OrvaneUI/Desktop/SettingsLinks.h"

#include <cstdlib>
#include <string_view>

#include "OrvaneUI/Desktop/WindowHelpers.h"
#include "NuvloRuntime/Logging.h"

namespace orvane::ui {

namespace {

constexpr std::string_view kScheme = "x-apple.systempreferences:";

std::string_view anchorOf(AccessibilitySettingsType type) {
    switch (type) {
    case AccessibilitySettingsType::main: return {};
    case AccessibilitySettingsType::display: return "Seeing_Display";
    case AccessibilitySettingsType::zoom: return "Seeing_Zoom";
    case AccessibilitySettingsType::voiceOver: return "Seeing_VoiceOver";
    case AccessibilitySettingsType::descriptions: return "Media_Descriptions";
    case AccessibilitySettingsType::captions: return "Captioning";
    case AccessibilitySettingsType::audio: return "Hearing";
    case AccessibilitySettingsType::keyboard: return "Keyboard";
    case AccessibilitySettingsType::mouseAndTrackpad: return "Mouse";
    case AccessibilitySettingsType::switchControl: return "Switch";
    case AccessibilitySettingsType::dictation: return "SpeakableItems";
    }
    return {};
}

std::string_view anchorOf(SecuritySettingsType type) {
    switch (type) {
    case SecuritySettingsType::main: return {};
    case SecuritySettingsType::general: return "General";
    case SecuritySettingsType::fileVault: return "FDE";
    case SecuritySettingsType::firewall: return "Firewall";
    case SecuritySettingsType::advanced: return "Advanced";
    case SecuritySettingsType::privacy: return "Privacy";
    case SecuritySettingsType::accessibility: return "Privacy_Accessibility";
    case SecuritySettingsType::assistive: return "Privacy_Assistive";
    case SecuritySettingsType::locationServices: return "Privacy_LocationServices";
    case SecuritySettingsType::contacts: return "Privacy_Contacts";
    case SecuritySettingsType::diagnosticsAndUsage: return "Privacy_Diagnostics";
    case SecuritySettingsType::calendars: return "Privacy_Calendars";
    case SecuritySettingsType::reminders: return "Privacy_Reminders";
    case SecuritySettingsType::facebook: return "Privacy_Facebook";
    case SecuritySettingsType::linkedIn: return "Privacy_LinkedIn";
    case SecuritySettingsType::twitter: return "Privacy_Twitter";
    case SecuritySettingsType::weibo: return "Privacy_Weibo";
    case SecuritySettingsType::screenCpature: return "Privacy_ScreenCapture";
    }
    return {};
}

std::string link(std::string_view pane, std::string_view anchor) {
    std::string text(kScheme);
    text += pane;
    if (!anchor.empty()) {
        text += '?';
        text += anchor;
    }
    return text;
}

std::function<void()>& settingsWindowOpener() {
    static std::function<void()> opener;
    return opener;
}

}  // namespace

std::string settingsLink(const OpenSettingsType& settings) {
    struct Builder {
        std::string operator()(const AccessibilitySettings& s) const {
            return link("com.apple.preference.universalaccess", anchorOf(s.type));
        }
        std::string operator()(const SecuritySettings& s) const {
            return link("com.apple.preference.security", anchorOf(s.type));
        }
        std::string operator()(const NotificationSettings&) const {
            return link("com.apple.preference.notifications", {});
        }
    };
    return std::visit(Builder{}, settings);
}

void openSettings(const OpenSettingsType& settings) {
    nuvlo::runtime::logger("SettingsLinks")->debug("No settings pane to open for {}", settingsLink(settings));
}

void openNotificationSettings(const std::optional<std::string>& bundleIdentifier) {
    openSettings(NotificationSettings{bundleIdentifier});
}

void openSecuritySettings() { openSettings(SecuritySettings{}); }

void setSettingsWindowOpener(std::function<void()> opener) { settingsWindowOpener() = std::move(opener); }

// The application comes forward first: bringing it forward raises its active window, which
// would otherwise cover the settings window the opener has just shown.
void openSettingsWindow() {
    activateApp();
    if (settingsWindowOpener()) settingsWindowOpener()();
}

bool isRunningForPreviews() {
    const char* value = std::getenv("XCODE_RUNNING_FOR_PREVIEWS");
    return value != nullptr && std::string_view(value) == "1";
}

void subscribeKeyboardPresence(const std::function<void(bool)>& subscriber) { subscriber(false); }

}  // namespace orvane::ui
