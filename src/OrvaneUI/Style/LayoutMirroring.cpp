#include "OrvaneUI/Style/LayoutMirroring.h"

#include <QStyle>
#include <QWidget>

namespace orvane::ui {

QRectF visualRect(Qt::LayoutDirection direction, const QRectF& bounds, const QRectF& logical) {
    if (direction != Qt::RightToLeft) return logical;
    QRectF mirrored = logical;
    mirrored.moveLeft(bounds.left() + bounds.right() - logical.right());
    return mirrored;
}

QRect visualRect(Qt::LayoutDirection direction, const QRect& bounds, const QRect& logical) {
    return QStyle::visualRect(direction, bounds, logical);
}

QRectF visualRect(const QWidget* widget, const QRectF& logical) {
    return visualRect(widget->layoutDirection(), QRectF(widget->rect()), logical);
}

QRect visualRect(const QWidget* widget, const QRect& logical) {
    return visualRect(widget->layoutDirection(), widget->rect(), logical);
}

QTransform visualTransform(const QWidget* widget) {
    if (widget->layoutDirection() != Qt::RightToLeft) return {};
    return QTransform(-1, 0, 0, 1, widget->width(), 0);
}

}  // namespace orvane::ui
