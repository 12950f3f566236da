#include "Nuvlo_Capture/App/WindowHelpers.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace nuvlo::capture {

std::vector<QWidget*> windowsNotTitled(const std::vector<QWidget*>& windows, const std::vector<std::string>& titles) {
    std::vector<QWidget*> kept;
    for (QWidget* window : windows) {
        const std::string title = window->windowTitle().toStdString();
        if (std::find(titles.begin(), titles.end(), title) == titles.end()) kept.push_back(window);
    }
    return kept;
}

void closeWindows(const std::vector<std::string>& titles) {
    std::vector<QWidget*> candidates;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName().isEmpty() || !widget->isVisible()) continue;
        const Qt::WindowType type = widget->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen) continue;
        if (widget->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) continue;
        candidates.push_back(widget);
    }
    for (QWidget* window : windowsNotTitled(candidates, titles)) window->close();
}

}  // namespace nuvlo::capture
