#include "OrvaneUI/Buttons/RadioToggleStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/LayoutMirroring.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace orvane::ui {

RadioToggleStyleView::RadioToggleStyleView(bool isOn, std::optional<QColor> color, QWidget* content, QWidget* parent)
    : QWidget(parent), on_(isOn), color_(std::move(color)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(kCircleArea);
    if (content != nullptr) row->addWidget(content, 0, Qt::AlignVCenter);
    setMinimumHeight(kCircleArea);
    // Narrower than its label when it must be: the label then elides.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QColor RadioToggleStyleView::tint() const { return isEnabled() ? color_.value_or(accentColor()) : systemGray(); }

QColor RadioToggleStyleView::fillColor() const { return on_ ? tint() : QColor(Qt::transparent); }

QColor RadioToggleStyleView::outlineColor() const {
    return on_ ? tint() : isEnabled() ? secondaryLabelColor() : systemGray();
}

QRectF RadioToggleStyleView::circleArea() const {
    return visualRect(this, QRectF(0, (height() - kCircleArea) / 2.0, kCircleArea, kCircleArea));
}

void RadioToggleStyleView::setIsOn(bool isOn) {
    if (isOn == on_) return;
    on_ = isOn;
    update();
}

void RadioToggleStyleView::setPressed(bool pressed) {
    if (pressed == pressed_) return;
    pressed_ = pressed;
    update();
}

void RadioToggleStyleView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) update();
}

void drawRadioCircle(QPainter& painter, const QRectF& area, const RadioCircleLook& look) {
    using View = RadioToggleStyleView;
    const QColor tint = look.enabled ? look.tint : systemGray();
    const qreal inset = (View::kCircleArea - View::kCircleSide) / 2;
    const QRectF circle = area.adjusted(inset, inset, -inset, -inset);
    QPainterPath disc;
    disc.addEllipse(circle);
    painter.fillPath(disc, look.on ? tint : QColor(Qt::transparent));
    // Off, the outline is the secondary label colour: the grey of disabled controls stands out
    // less than 3:1 from a light window, too little to see where the control is.
    painter.setPen(QPen(look.on ? tint : look.enabled ? secondaryLabelColor() : systemGray(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    if (look.on) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(circle.center(), View::kDotSide / 2, View::kDotSide / 2);
    }
    if (look.pressed && look.enabled) {
        painter.setPen(QPen(withOpacity(tint, 0.1), 4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(-2, -2, 2, 2));
    }
    if (look.focusRing) {
        QPainterPath ring;
        ring.addEllipse(area.adjusted(1, 1, -1, -1));
        drawFocusRing(painter, ring);
    }
}

void RadioToggleStyleView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawRadioCircle(painter, circleArea(),
                    {on_, isEnabled(), pressed_, showsFocusRing(parentWidget()), color_.value_or(accentColor())});
}

RadioToggle::RadioToggle(bool isOn, std::optional<QColor> color, QWidget* label, QWidget* parent)
    : PrimitiveButtonWrapper(
          [this] {
              const bool wasOn = view_->isOn();
              setIsOn(true);
              if (!wasOn) emit turnedOn();
          },
          parent),
      view_(new RadioToggleStyleView(isOn, std::move(color), label)) {
    setContent(view_);
    connect(this, &PrimitiveButtonWrapper::pressedChanged, view_, &RadioToggleStyleView::setPressed);
    const auto* text = qobject_cast<QLabel*>(label);
    setAccessibleControl(this, QAccessible::RadioButton, text != nullptr ? text->text() : QString());
    setAccessibleCheckState(this, isOn ? Qt::Checked : Qt::Unchecked);
}

void RadioToggle::setIsOn(bool isOn) {
    view_->setIsOn(isOn);
    setAccessibleCheckState(this, isOn ? Qt::Checked : Qt::Unchecked);
}

RadioToggle* RadioToggleStyle::makeBody(bool isOn, QWidget* label, QWidget* parent) const {
    return new RadioToggle(isOn, color, label, parent);
}

RadioToggle* RadioToggleStyle::makeBody(bool isOn, const QString& title, QWidget* parent) const {
    return makeBody(isOn, makePlainLabel(title), parent);
}

}  // namespace orvane::ui
