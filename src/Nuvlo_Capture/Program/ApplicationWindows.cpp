#include "Nuvlo_Capture/Program/ApplicationWindows.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

#include "Nuvlo_Capture/App/AppWindow.h"
#include "Nuvlo_Capture/App/WindowHelpers.h"
#include "Nuvlo_Capture/App/WindowManager.h"
#include "Nuvlo_Capture/CaptureStore.h"
#include "Nuvlo_Capture/Overlay/CopyDoneCard.h"

namespace nuvlo::capture {

void ApplicationWindows::open(std::string_view windowID) {
    if (const auto window = appWindowFromRawValue(windowID)) windowManager_.open(*window);
}

// The same windows the capture closes, so the status icon of a legacy tray stays docked.
void ApplicationWindows::closeWindows(const std::vector<std::string>& exceptTitles) { capture::closeWindows(exceptTitles); }

bool ApplicationWindows::isApplicationActive() const { return QApplication::activeWindow() != nullptr; }

void ApplicationWindows::startCapture() { captureStore_.startCapture(); }

}  // namespace nuvlo::capture
