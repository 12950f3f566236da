#pragma once

// The desktop entry that offers the program under "Open With" for the image types it can decode;
// the launcher starts `<program> --upload FILE...`, which a running instance receives.

#include <string>

#include "Platform/DesktopEntry/DesktopEntry.h"

namespace nuvlo::capture {

// `applicationID` is the program's own; the entry's ID adds ".upload" to it.
platform::DesktopEntry imageUploadEntry(const std::string& applicationID, const std::string& name, const std::string& program);

}  // namespace nuvlo::capture
