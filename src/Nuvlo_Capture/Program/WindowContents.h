#pragma once

// Where the views of the application's windows are registered with the application: the one
// place that names the view of each window identifier (and the settings window).

namespace nuvlo::capture {

class CaptureApplication;

void registerWindowContents(CaptureApplication& application);

}  // namespace nuvlo::capture
