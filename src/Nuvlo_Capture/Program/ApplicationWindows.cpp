#include "Nuvlo_Capture/Program/ApplicationWindows.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

#include "Nuvlo_Capture/App/AppWindow.h"
#include "Nuvlo_Capture/App/WindowManager.h"
#include "Nuvlo_Capture/CaptureStore.h"
#include "Nuvlo_Capture/Overlay/CopyDoneCard.h"

namespace nuvlo::capture {

void ApplicationWindows::open(std::string_view windowID) {
    if (const auto window = appWindowFromRawValue(windowID)) windowManager_.open(*window);
}

void ApplicationWindows::closeWindows(const std::vector<std::string>& exceptTitles) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible()) continue;
        const std::string title = widget->windowTitle().toStdString();
        if (std::find(exceptTitles.begin(), exceptTitles.end(), title) != exceptTitles.end()) continue;
        widget->close();
    }
}

bool ApplicationWindows::isApplicationActive() const { return QApplication::activeWindow() != nullptr; }

void ApplicationWindows::startCapture() { captureStore_.startCapture(); }

}  // namespace nuvlo::capture
