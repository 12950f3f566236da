#pragma once

#include <string>
#include <vector>

namespace nuvlo::platform {

// The program's arguments (without its name), copied; the originals are then overwritten in
// the process's own argument area, so /proc/<pid>/cmdline and process lists show only the
// program name. A sign-in callback URL with its token arrives as an argument, and the first
// instance may run for days. Call it after the application object has taken its own options,
// and use the returned copy (QCoreApplication::arguments() then reads the blanked area).
std::vector<std::string> takeProcessArguments(int argc, char** argv);

}  // namespace nuvlo::platform
