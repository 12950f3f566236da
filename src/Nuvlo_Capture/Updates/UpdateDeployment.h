#pragma once

#include <string>

#include "Nuvlo_Capture/Updates/UpdateChecker.h"

namespace nuvlo::platform {
class UserDefaults;
}

namespace nuvlo::capture {

// This build's update settings (cmake/NuvloDeployment.cmake) for a program of `currentVersion`;
// the user's automatic-check choice is kept in `preferences` (the user's settings) when given.
UpdateCheckerConfiguration buildUpdateConfiguration(std::string currentVersion,
                                                    platform::UserDefaults* preferences = nullptr);

// Opens https addresses in the user's browser (the desktop's URL handler); refuses any other.
UpdateChecker::URLOpener browserURLOpener();

}  // namespace nuvlo::capture
