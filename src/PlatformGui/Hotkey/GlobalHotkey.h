#pragma once

#include <QString>
#include <Qt>

#include <cstdint>
#include <functional>

namespace nuvlo::platformgui {

// A key combination held system-wide: a key symbol (X11 keysym values, which Qt's key codes for
// letters and digits equal) and at least one modifier.
struct HotkeyChord {
    std::uint32_t keySymbol = 0;
    Qt::KeyboardModifiers modifiers;
    friend bool operator==(const HotkeyChord&, const HotkeyChord&) = default;
};

// The system-wide capture hotkey. `grab` replaces the previous chord and throws PlatformGuiError
// (hotkeyTaken, unsupportedSession) when the session will not give it to us.
class GlobalHotkey {
public:
    virtual ~GlobalHotkey() = default;
    virtual void grab(const HotkeyChord& chord) = 0;
    virtual void release() = 0;
    virtual void setPressedHandler(std::function<void()> handler) = 0;
    // Whether another program (the window manager, the desktop's own shortcuts) holds `chord`
    // system-wide now. Such a key never reaches a window of ours while it is held, and cannot
    // become our hotkey. False where the session cannot tell.
    virtual bool isHeldByAnotherProgram(const HotkeyChord&) { return false; }
    // When the session gives no global shortcut to programs, the command the user binds to a
    // shortcut in the desktop's own settings instead (for the settings page to show); empty when
    // `grab` works.
    virtual QString desktopShortcutCommand() const { return {}; }
};

}  // namespace nuvlo::platformgui
