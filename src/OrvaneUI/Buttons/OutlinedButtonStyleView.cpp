#include "OrvaneUI/Buttons/OutlinedButtonStyleView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Style/KitColors.h"

namespace orvane::ui {

OutlinedButtonStyleView::OutlinedButtonStyleView(bool isPressed, const ButtonColor& colors, ButtonSize size,
                                                 bool block, bool square, QWidget* content, QWidget* parent)
    : ButtonBodyView(content, size, block, square, HoverTracking::always, parent), colors_(colors) {
    setForegroundColor(content, contentColor());
    setPressed(isPressed);
    background_.jumpTo(targetBackground());
}

ButtonColor OutlinedButtonStyleView::shownColors() const {
    const QColor content = colors_.defaultColor.isValid() ? colors_.defaultColor : primaryLabelColor();
    return {content, colors_.hovered.isValid() ? colors_.hovered : withOpacity(content, 0.1),
            colors_.pressed.isValid() ? colors_.pressed : withOpacity(content, 0.5)};
}

QColor OutlinedButtonStyleView::targetBackground() const {
    if (isPressed()) return shownColors().pressed;
    if (isHovering()) return shownColors().hovered;
    return Qt::transparent;
}

QColor OutlinedButtonStyleView::backgroundColor() const {
    return isEnabled() ? background_.valueAt(now()) : QColor(Qt::transparent);
}

QColor OutlinedButtonStyleView::contentColor() const { return isEnabled() ? shownColors().defaultColor : systemGray(); }

void OutlinedButtonStyleView::changeEvent(QEvent* event) {
    ButtonBodyView::changeEvent(event);
    const bool followsPalette = event->type() == QEvent::PaletteChange && !colors_.defaultColor.isValid();
    if (event->type() != QEvent::EnabledChange && !followsPalette) return;
    setForegroundColor(content(), contentColor());
    update();
}

void OutlinedButtonStyleView::retarget() {
    background_.animateTo(targetBackground(), now(), kHoverAnimation, TimingCurve::easeOut);
    ticker().start();
}

void OutlinedButtonStyleView::pressedChanged() { retarget(); }

void OutlinedButtonStyleView::hoveringChanged() { retarget(); }

bool OutlinedButtonStyleView::isMoving() const { return background_.isMovingAt(now()); }

void OutlinedButtonStyleView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(shape, backgroundColor());
    // The border line sits one point in from the left and right edges and on the top and bottom
    // edges; the half-point offsets put it on whole pixels.
    const qreal half = kBorderWidth / 2;
    const QRectF border = QRectF(rect()).adjusted(kBorderWidth + half, half, -kBorderWidth - half, -half);
    QPen pen(contentColor(), kBorderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(border, kCornerRadius, kCornerRadius);
    if (showsFocusRing(parentWidget())) drawFocusRing(painter, shape);
}

}  // namespace orvane::ui
