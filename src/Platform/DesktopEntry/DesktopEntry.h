#pragma once

// The program's desktop entry: it names the program as the handler of its URL schemes, so the
// browser's redirect to "<scheme>://callback?..." at the end of a sign-in starts the program with
// that URL ("Exec=<program> %u"). The URL itself (and any token in it) only ever reaches the
// program's command line, never the entry.

#include <QCoroTask>
#include <QString>

#include <string>
#include <vector>

namespace nuvlo::platform {

struct DesktopEntry {
    // What the launcher appends to the command.
    enum class Opens {
        url,      // one URL ("%u")
        files,    // any number of local files ("%F")
        nothing,  // the command as it is (an autostart entry)
    };

    std::string applicationID;         // the entry's file is <applicationID>.desktop
    std::string name;                  // shown in menus
    std::string program;               // absolute path of the executable
    std::vector<std::string> schemes;  // URL schemes the program opens
    // Options between the program and what it opens, such as "--upload"; plain words only.
    std::vector<std::string> arguments = {};
    // MIME types of the files it opens ("image/png"); offered under "Open With", never made the
    // default handler.
    std::vector<std::string> fileTypes = {};
    Opens opens = Opens::url;
    // Kept out of the application menus (still offered for its types).
    bool noDisplay = false;
    // Asks KWin to let the program use its screenshot interface, which KWin opens only to the
    // programs whose desktop entry names it (KDE's own screenshot tools do the same): each
    // screen's own pixels at its own scale.
    bool takesScreenshots = false;
};

// The entry's text. Throws DesktopEntryError (invalidValue) for an empty or control-character
// name, a relative or control-character program path, an application ID that is not a plain file
// name, a scheme or MIME type that is not one, or an argument that is not a plain word.
std::string desktopEntryText(const DesktopEntry& entry);

// $XDG_DATA_HOME/applications/<applicationID>.desktop (~/.local/share when unset).
QString desktopEntryPath(const std::string& applicationID);

// Writes the entry (atomically) when it is missing or differs, for instance after the program
// moved, and then makes it the default handler of its schemes with `xdg-mime default`. An entry
// already in place is left alone, so a handler the user chose later stays chosen. Returns
// whether it wrote the entry. Throws DesktopEntryError.
QCoro::Task<bool> installDesktopEntry(DesktopEntry entry);

}  // namespace nuvlo::platform
