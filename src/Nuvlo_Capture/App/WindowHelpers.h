#pragma once

// Closing the application's windows. A window is "identified" when it has an object name: the
// windows the window manager builds carry their identifier there, the capture overlays carry none.

#include <string>
#include <vector>

class QWidget;

namespace nuvlo::capture {

// The windows whose title is none of `titles` (exact, case-sensitive), in their given order.
std::vector<QWidget*> windowsNotTitled(const std::vector<QWidget*>& windows, const std::vector<std::string>& titles);

// Closes every identified window of the application that can take the keyboard and is visible,
// unless its title is one of `titles`. The capture closes them all before its overlays open; a
// sign-out keeps "Onboarding".
void closeWindows(const std::vector<std::string>& titles);

}  // namespace nuvlo::capture
