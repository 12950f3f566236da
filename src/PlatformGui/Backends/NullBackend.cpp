#include "PlatformGui/Backends/NullBackend.h"

#include "PlatformGui/PlatformGuiError.h"

namespace nuvlo::platformgui {

QCoro::Task<std::vector<MonitorImage>> NullScreenCapture::captureMonitors() {
    throw PlatformGuiError(PlatformGuiError::Code::unsupportedSession, "This session offers no screen capture");
    co_return {};
}

void NullGlobalHotkey::grab(const HotkeyChord&) {
    throw PlatformGuiError(PlatformGuiError::Code::unsupportedSession, "This session offers no global hotkey");
}

void NullDesktopShortcutSettings::add(const HotkeyChord&, const QString&) {
    throw PlatformGuiError(PlatformGuiError::Code::unsupportedSession, "This desktop keeps no keyboard shortcut settings a program can add to");
}

QCoro::Task<bool> NullNotifications::isAvailable() { co_return false; }

QCoro::Task<std::uint32_t> NullNotifications::send(Notification) {
    throw PlatformGuiError(PlatformGuiError::Code::serviceUnavailable, "This session offers no notifications");
    co_return std::uint32_t{0};
}

}  // namespace nuvlo::platformgui
