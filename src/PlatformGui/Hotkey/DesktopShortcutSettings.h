#pragma once

#include <QString>

#include "PlatformGui/Hotkey/GlobalHotkey.h"

namespace nuvlo::platformgui {

// The desktop's own keyboard shortcut settings, for sessions that give programs no global
// shortcut: an entry of ours there runs the capture command for a key. Only that entry is ever
// written; the user's other shortcuts are read only to be kept as they are.
class DesktopShortcutSettings {
public:
    virtual ~DesktopShortcutSettings() = default;

    // The desktop's name as its users know it ("GNOME"); empty when it keeps no such settings.
    virtual QString desktopName() const = 0;
    bool isAvailable() const { return !desktopName().isEmpty(); }
    // Whether our entry is there now.
    virtual bool hasEntry() const = 0;
    // Adds our entry running `command` for `chord`, or gives the one there this chord and
    // command. Throws PlatformGuiError (unsupportedSession: no such settings or no name for the
    // key; serviceUnavailable: the settings cannot be saved).
    virtual void add(const HotkeyChord& chord, const QString& command) = 0;
    // Removes our entry; nothing when there is none. Throws PlatformGuiError as add does.
    virtual void remove() = 0;
};

}  // namespace nuvlo::platformgui
