#pragma once

#include <QColor>
#include <QRectF>

#include "NuvloUI/NuvloColor.h"

class QPainter;
class QPalette;

namespace nuvlo::ui {

QColor toQColor(RGBColor color);

// Qt 6.4 has no colour-scheme query: dark when the palette's window colour is darker than its
// window text.
Appearance appearanceOf(const QPalette& palette);
// The application palette's appearance (QGuiApplication must exist).
Appearance currentAppearance();

// A tag's background: the content widened by 6 on the left and right, as a rounded rectangle
// of radius 4 in the colour's background for the appearance.
QRectF tagBackgroundRect(const QRectF& content);
void drawTagBackground(QPainter& painter, const QRectF& content, NuvloColor color, Appearance appearance);

}  // namespace nuvlo::ui
