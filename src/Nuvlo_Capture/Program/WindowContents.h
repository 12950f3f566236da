#pragma once

// Where the views of the application's windows are registered with the application: the one
// place that names the view of each window identifier (and the settings window).

#include "Nuvlo_Capture/Windows/AboutView.h"

namespace nuvlo::capture {

class CaptureApplication;

void registerWindowContents(CaptureApplication& application);

// What the About page shows of this build: name, version and build number.
AboutInfo aboutThisBuild();

}  // namespace nuvlo::capture
