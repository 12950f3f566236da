#pragma once

#include <QString>

#include "PlatformGui/Hotkey/DesktopShortcutSettings.h"

namespace nuvlo::platformgui {

// GNOME's custom keyboard shortcuts: the media-keys settings list the paths of custom entries,
// each entry (a relocatable schema at its path) holds a name, a command and a key. Ours lives at
// a path of its own, so it is told apart from the user's entries, which stay untouched. Written
// through GSettings, as GNOME's own settings panel writes them; the settings daemon picks the
// change up at once.
class GnomeCustomShortcut final : public DesktopShortcutSettings {
public:
    static constexpr const char* kListSchema = "org.gnome.settings-daemon.plugins.media-keys";
    static constexpr const char* kListKey = "custom-keybindings";
    static constexpr const char* kEntrySchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
    static constexpr const char* kEntryPath = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/nuvlo-capture/";
    static constexpr const char* kEntryName = "Nuvlo Capture";

    // Whether a session with this XDG_CURRENT_DESKTOP (a colon-separated list) is GNOME's.
    static bool isGnomeDesktop(const QString& currentDesktop);
    // The chord as GNOME writes keys ("<Control><Shift>a", "Print"); empty when the key has no
    // name.
    static QString accelerator(const HotkeyChord& chord);

    QString desktopName() const override;
    bool hasEntry() const override;
    void add(const HotkeyChord& chord, const QString& command) override;
    void remove() override;
};

}  // namespace nuvlo::platformgui
