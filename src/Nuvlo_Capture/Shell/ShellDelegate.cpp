#include "Nuvlo_Capture/Shell/ShellDelegate.h"

#include <QObject>
#include <QTimer>

#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Shell/PermissionStore.h"
#include "Nuvlo_Capture/Shell/ShellTelemetry.h"
#include "Nuvlo_Capture/Shell/ShellWindows.h"
#include "PlatformGui/Notifications/Notifications.h"
#include "PlatformGui/PlatformGuiError.h"

namespace nuvlo::capture {

ShellDelegate::ShellDelegate(Dependencies dependencies) : deps_(std::move(dependencies)) {
    deps_.hotkey.setPressedHandler([this] {
        if (deps_.captureKeydown) deps_.captureKeydown();
    });
}

void ShellDelegate::launch(platformgui::Notifications* notifications) {
    registerCaptureHotkey();
    if (notifications) {
        notifications->setActivationHandler([this](const std::map<std::string, std::string>& userInfo) { notificationActivated(userInfo); });
    }
}

void ShellDelegate::grab(const platformgui::HotkeyChord& chord) {
    try {
        deps_.hotkey.grab(chord);
    } catch (const platformgui::PlatformGuiError& error) {
        if (deps_.reportHotkeyProblem) deps_.reportHotkeyProblem(error.what());
        throw;
    }
}

void ShellDelegate::registerCaptureHotkey() {
    const platformgui::HotkeyChord chord = deps_.settings.captureHotkey().chord();
    registered_.reset();
    paused_ = false;
    deps_.hotkey.release();
    try {
        grab(chord);
        registered_ = chord;
    } catch (const platformgui::PlatformGuiError&) {
        // Reported to the user above; the program goes on without the hotkey.
    }
    announceHotkeyState();
}

void ShellDelegate::announceHotkeyState() {
    if (deps_.hotkeyStateChanged) deps_.hotkeyStateChanged();
}

void ShellDelegate::hotkeyWillBeginChange() {
    if (!registered_ || paused_) return;
    deps_.hotkey.release();
    paused_ = true;
    announceHotkeyState();
}

void ShellDelegate::hotkeyWillCancelChange() {
    if (!registered_ || !paused_) return;
    paused_ = false;
    try {
        grab(*registered_);
    } catch (const platformgui::PlatformGuiError&) {
        // Another program took it while the recorder was open; reported above.
        registered_.reset();
    }
    announceHotkeyState();
}

bool ShellDelegate::isHotkeyHeldElsewhere(const HotkeyValue& hotkey) const { return deps_.hotkey.isHeldByAnotherProgram(hotkey.chord()); }

void ShellDelegate::hotkeyDidChange() {
    registerCaptureHotkey();
    // The desktop's entry was added for the old key: it goes, and the settings page offers the
    // new key instead (the user decides again what the desktop binds).
    if (platformgui::DesktopShortcutSettings* desktop = desktopShortcutSettings(); desktop && desktop->hasEntry()) {
        try {
            desktop->remove();
        } catch (const platformgui::PlatformGuiError& error) {
            if (deps_.reportHotkeyProblem) deps_.reportHotkeyProblem(error.what());
        }
    }
}

platformgui::DesktopShortcutSettings* ShellDelegate::desktopShortcutSettings() const {
    if (!deps_.desktopShortcuts || !deps_.desktopShortcuts->isAvailable() || desktopShortcutCommand().isEmpty()) return nullptr;
    return deps_.desktopShortcuts;
}

void ShellDelegate::addDesktopShortcut() {
    platformgui::DesktopShortcutSettings* desktop = desktopShortcutSettings();
    if (!desktop) throw platformgui::PlatformGuiError(platformgui::PlatformGuiError::Code::unsupportedSession, "This desktop takes no shortcut of ours");
    desktop->add(deps_.settings.captureHotkey().chord(), desktopShortcutCommand());
}

void ShellDelegate::removeDesktopShortcut() {
    if (platformgui::DesktopShortcutSettings* desktop = desktopShortcutSettings()) desktop->remove();
}

std::optional<QUrl> ShellDelegate::openableLink(const std::map<std::string, std::string>& userInfo, const std::string& webApplicationHost) {
    const auto found = userInfo.find("link");
    if (found == userInfo.end()) return std::nullopt;
    const QUrl url(QString::fromStdString(found->second), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http")) return std::nullopt;
    // The configured host may carry a port ("127.0.0.1:8443" in the local deployment).
    QString host = url.host(QUrl::FullyEncoded);
    if (url.port() != -1) host += ':' + QString::number(url.port());
    if (webApplicationHost.empty() || host.compare(QString::fromStdString(webApplicationHost), Qt::CaseInsensitive) != 0) return std::nullopt;
    if (!url.userInfo().isEmpty()) return std::nullopt;
    return url;
}

void ShellDelegate::notificationActivated(const std::map<std::string, std::string>& userInfo) {
    if (auto link = openableLink(userInfo, deps_.webApplicationHost); link && deps_.openURL) deps_.openURL(*link);
}

void ShellDelegate::track(const std::string& event, std::optional<std::string> source) {
    boost::json::object payload{{"username", deps_.telemetry.usernameOrUnknown()}};
    if (source) payload["source"] = *source;
    deps_.telemetry.track(event, payload);
}

void ShellDelegate::capture() {
    track("START_CAPTURE", "mouseClick");
    if (deps_.permissions.isScreenRecordingPermissionAllowed.get()) {
        // After the menu has closed, so it is not in the frozen screens.
        QTimer::singleShot(0, [&windows = deps_.windows] { windows.startCapture(); });
    } else {
        deps_.windows.open(kPermissionRequestWindow);
    }
}

void ShellDelegate::openCaptureQueue() {
    track("OPEN_AI_REPLIES");
    deps_.windows.open(kAISessionWindow);
}

TrayMenuActions ShellDelegate::menuActions() {
    TrayMenuActions actions;
    actions.login = [this] { deps_.windows.open(kOnboardingWindow); };
    actions.update = deps_.update;
    actions.capture = [this] { capture(); };
    actions.openCaptureQueue = [this] { openCaptureQueue(); };
    actions.openSettings = [this] {
        if (deps_.openSettings) deps_.openSettings();
        track("OPEN_SETTINGS");
    };
    actions.quit = deps_.quit;
    return actions;
}

}  // namespace nuvlo::capture
