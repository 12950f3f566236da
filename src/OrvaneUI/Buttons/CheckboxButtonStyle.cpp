#include "OrvaneUI/Buttons/CheckboxButtonStyle.h"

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

namespace {

Qt::CheckState checkState(CheckboxStatus status) {
    switch (status) {
    case CheckboxStatus::checked: return Qt::Checked;
    case CheckboxStatus::unchecked: return Qt::Unchecked;
    case CheckboxStatus::indeterminate: return Qt::PartiallyChecked;
    }
    return Qt::Unchecked;
}

QString labelText(const QWidget* label) {
    const auto* text = qobject_cast<const QLabel*>(label);
    return text != nullptr ? text->text() : QString();
}

QPainterPath roundedBox(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, CheckboxButtonStyleView::kCornerRadius, CheckboxButtonStyleView::kCornerRadius);
    return path;
}

}  // namespace

CheckboxLook CheckboxLook::of(CheckboxStatus status, const QColor& color, bool hovering, bool pressed, bool enabled) {
    const QColor tint = enabled ? color : systemGray();
    const bool unchecked = status == CheckboxStatus::unchecked;
    CheckboxLook look;
    look.outline = unchecked ? systemGray() : tint;
    // An unchecked box has no fill, hovered or not.
    look.fill = unchecked ? QColor(Qt::transparent) : withOpacity(tint, enabled && hovering ? 0.2 : 0.1);
    look.symbol = status == CheckboxStatus::checked         ? Symbol::checkmark
                  : status == CheckboxStatus::indeterminate ? Symbol::minus
                                                            : Symbol::none;
    look.symbolColor = tint;
    if (pressed && enabled) look.pressedRing = withOpacity(tint, 0.1);
    return look;
}

CheckboxButtonStyleView::CheckboxButtonStyleView(CheckboxStatus status, bool isPressed, std::optional<QColor> color,
                                                 QWidget* label, QWidget* parent)
    : QWidget(parent), status_(status), pressed_(isPressed), color_(std::move(color)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(kBoxArea);
    if (label != nullptr) row->addWidget(label, 0, Qt::AlignVCenter);
    setMinimumHeight(kBoxArea);
    // Narrower than its label when it must be: the label then elides.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void CheckboxButtonStyleView::setStatus(CheckboxStatus status) {
    if (status == status_) return;
    status_ = status;
    update();
}

void CheckboxButtonStyleView::setPressed(bool pressed) {
    if (pressed == pressed_) return;
    pressed_ = pressed;
    update();
}

CheckboxLook CheckboxButtonStyleView::look() const {
    return CheckboxLook::of(status_, color_.value_or(accentColor()), hovering_, pressed_, isEnabled());
}

QRectF CheckboxButtonStyleView::boxArea() const {
    return visualRect(this, QRectF(0, (height() - kBoxArea) / 2.0, kBoxArea, kBoxArea));
}

void CheckboxButtonStyleView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovering_ = true;
    update();
}

void CheckboxButtonStyleView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovering_ = false;
    update();
}

void CheckboxButtonStyleView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) update();
}

void CheckboxButtonStyleView::paintEvent(QPaintEvent*) {
    const CheckboxLook drawn = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = boxArea();
    const qreal boxInset = (kBoxArea - kBoxSide) / 2;  // 5: padding 2, then 2 and 1
    const QRectF box = area.adjusted(boxInset, boxInset, -boxInset, -boxInset);
    painter.fillPath(roundedBox(box), drawn.fill);
    QPen outline(drawn.outline, kOutlineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    outline.setMiterLimit(10);
    painter.strokePath(roundedBox(box.adjusted(0.5, 0.5, -0.5, -0.5)), outline);

    const QRectF symbol = box.adjusted(kSymbolInset, kSymbolInset, -kSymbolInset, -kSymbolInset);
    QPen symbolPen(drawn.symbolColor, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (drawn.symbol == CheckboxLook::Symbol::checkmark) {
        QPainterPath mark;
        mark.moveTo(symbol.left(), symbol.top() + symbol.height() * 0.55);
        mark.lineTo(symbol.left() + symbol.width() * 0.38, symbol.bottom());
        mark.lineTo(symbol.right(), symbol.top());
        painter.strokePath(mark, symbolPen);
    } else if (drawn.symbol == CheckboxLook::Symbol::minus) {
        QPainterPath minus;
        minus.moveTo(symbol.left(), symbol.center().y());
        minus.lineTo(symbol.right(), symbol.center().y());
        painter.strokePath(minus, symbolPen);
    }

    const QRectF padded = box.adjusted(-2, -2, 2, 2);
    if (drawn.pressedRing) {
        QPen ring(*drawn.pressedRing, kPressedRingWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        ring.setMiterLimit(10);
        painter.strokePath(roundedBox(padded), ring);
    }
    if (showsFocusRing(parentWidget())) drawFocusRing(painter, roundedBox(area.adjusted(1, 1, -1, -1)));
}

PrimitiveButtonWrapper* CheckboxButtonStyle::makeBody(CheckboxStatus status, QWidget* label,
                                                      std::function<void()> trigger, QWidget* parent) const {
    auto* wrapper = new PrimitiveButtonWrapper(std::move(trigger), parent);
    auto* view = new CheckboxButtonStyleView(status, false, color, label);
    wrapper->setContent(view);
    QObject::connect(wrapper, &PrimitiveButtonWrapper::pressedChanged, view, &CheckboxButtonStyleView::setPressed);
    setAccessibleControl(wrapper, QAccessible::CheckBox, labelText(label));
    setAccessibleCheckState(wrapper, checkState(status));
    return wrapper;
}

PrimitiveButtonWrapper* CheckboxButtonStyle::makeBody(CheckboxStatus status, const QString& title,
                                                      std::function<void()> trigger, QWidget* parent) const {
    return makeBody(status, makePlainLabel(title), std::move(trigger), parent);
}

CheckboxButtonStyleView* CheckboxButtonStyle::view(PrimitiveButtonWrapper* checkbox) {
    return static_cast<CheckboxButtonStyleView*>(checkbox->content());
}

void CheckboxButtonStyle::setStatus(PrimitiveButtonWrapper* checkbox, CheckboxStatus status) {
    view(checkbox)->setStatus(status);
    setAccessibleCheckState(checkbox, checkState(status));
}

CheckboxToggle::CheckboxToggle(bool isOn, std::optional<QColor> color, QWidget* label, QWidget* parent)
    : PrimitiveButtonWrapper([this] { clicked(); }, parent), on_(isOn),
      view_(new CheckboxButtonStyleView(statusFor(isOn, false), false, std::move(color), label)) {
    setContent(view_);
    setAccessibleControl(this, QAccessible::CheckBox, labelText(label));
    setAccessibleCheckState(this, checkState(status()));
}

CheckboxStatus CheckboxToggle::statusFor(bool isOn, bool isMixed) {
    if (isMixed) return CheckboxStatus::indeterminate;
    return isOn ? CheckboxStatus::checked : CheckboxStatus::unchecked;
}

bool CheckboxToggle::isOnFor(CheckboxStatus status) { return status == CheckboxStatus::checked; }

void CheckboxToggle::setOn(bool on) {
    on_ = on;
    refresh();
}

void CheckboxToggle::setMixed(bool mixed) {
    mixed_ = mixed;
    refresh();
}

void CheckboxToggle::refresh() {
    view_->setStatus(status());
    setAccessibleCheckState(this, checkState(status()));
}

void CheckboxToggle::clicked() {
    const CheckboxStatus next = status() == CheckboxStatus::checked ? CheckboxStatus::unchecked : CheckboxStatus::checked;
    mixed_ = false;
    setOn(isOnFor(next));
    emit toggled(on_);
}

CheckboxToggle* CheckboxToggleStyleCompatible::makeBody(bool isOn, QWidget* label, QWidget* parent) const {
    return new CheckboxToggle(isOn, color, label, parent);
}

CheckboxToggle* CheckboxToggleStyleCompatible::makeBody(bool isOn, const QString& title, QWidget* parent) const {
    return makeBody(isOn, makePlainLabel(title), parent);
}

}  // namespace orvane::ui
