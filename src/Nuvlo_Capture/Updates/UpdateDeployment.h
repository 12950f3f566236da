#pragma once

#include <string>

#include "Nuvlo_Capture/Updates/UpdateChecker.h"

namespace nuvlo::capture {

// This build's update settings (cmake/NuvloDeployment.cmake) for a program of `currentVersion`.
UpdateCheckerConfiguration buildUpdateConfiguration(std::string currentVersion);

// Opens https addresses in the user's browser (the desktop's URL handler); refuses any other.
UpdateChecker::URLOpener browserURLOpener();

}  // namespace nuvlo::capture
