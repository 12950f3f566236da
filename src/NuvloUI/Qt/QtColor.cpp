#include "NuvloUI/Qt/QtColor.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace nuvlo::ui {

QColor toQColor(RGBColor color) { return QColor(color.red, color.green, color.blue); }

Appearance appearanceOf(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness()
               ? Appearance::dark
               : Appearance::light;
}

Appearance currentAppearance() { return appearanceOf(QGuiApplication::palette()); }

QRectF tagBackgroundRect(const QRectF& content) { return content.adjusted(-6, 0, 6, 0); }

void drawTagBackground(QPainter& painter, const QRectF& content, NuvloColor color, Appearance appearance) {
    QPainterPath path;
    path.addRoundedRect(tagBackgroundRect(content), 4, 4);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, toQColor(backgroundColor(color, appearance)));
    painter.restore();
}

}  // namespace nuvlo::ui
