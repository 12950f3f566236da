#pragma once

// Overlays open windows of their own: a screenshot shows the host window with every open popup
// drawn where it sits on the screen, over the window's background.

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <initializer_list>

#include "KitTestSupport.h"

namespace orvane::ui::testing {

inline QImage composed(QWidget* window, std::initializer_list<QWidget*> popups) {
    QRect bounds = window->frameGeometry();
    for (QWidget* popup : popups) bounds |= popup->geometry();
    QImage image(bounds.size(), QImage::Format_ARGB32);
    image.fill(window->palette().color(QPalette::Window).darker(115));
    QPainter painter(&image);
    painter.drawImage(window->mapToGlobal(QPoint()) - bounds.topLeft(), grabbed(window));
    for (QWidget* popup : popups) painter.drawImage(popup->geometry().topLeft() - bounds.topLeft(), render(popup));
    return image;
}

// Light and dark screenshots of the window with its popups.
inline void saveComposedScreenshots(QWidget* window, std::initializer_list<QWidget*> popups, const QString& name) {
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        QApplication::processEvents();
        saveScreenshot(composed(window, popups), name + (dark ? "-dark" : "-light"));
    }
    QApplication::setPalette(kitPalette(false));
    QApplication::processEvents();
}

}  // namespace orvane::ui::testing
