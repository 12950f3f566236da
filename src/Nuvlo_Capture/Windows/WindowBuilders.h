#pragma once

// The contents of the windows the window manager opens by identifier, built from the window
// manager's shared objects and the windows' own dependencies. The window manager owns the
// returned widget.

#include <QWidget>

#include "Nuvlo_Capture/App/WindowManager.h"
#include "Nuvlo_Capture/Windows/WindowDependencies.h"

namespace nuvlo::capture {

QWidget* makeOnboardingView(const WindowManager::SharedObjects& shared, const WindowDependencies& dependencies);
QWidget* makePermissionRequestView(const WindowManager::SharedObjects& shared, const WindowDependencies& dependencies);

}  // namespace nuvlo::capture
