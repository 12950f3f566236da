#pragma once

// Launch at login through the XDG autostart folder: an entry in
// $XDG_CONFIG_HOME/autostart/<applicationID>.desktop (~/.config when unset) that starts the
// program without arguments.

#include <QString>

#include <string>

#include "Platform/DesktopEntry/DesktopEntry.h"

namespace nuvlo::platform {

QString autostartEntryPath(const std::string& applicationID);

// Whether the entry is there and not switched off by the desktop ("Hidden=true").
bool isLaunchAtLogin(const std::string& applicationID);

// Writes (atomically) or removes the entry; `entry` gives ID, name and program, its other fields
// are ignored. Throws DesktopEntryError (invalidValue, writeFailed).
void setLaunchAtLogin(const DesktopEntry& entry, bool enabled);

}  // namespace nuvlo::platform
