#include "OrvaneUI/Buttons/LinkButtonStyle.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace orvane::ui {

namespace {

PrimitiveButtonWrapper* makeLink(QWidget* label, std::function<void()> trigger, bool tracksPresses,
                                 QWidget* parent) {
    auto* wrapper = new PrimitiveButtonWrapper(std::move(trigger), parent);
    auto* view = new LinkButtonStyleView(false, label);
    wrapper->setContent(view);
    if (tracksPresses) {
        QObject::connect(wrapper, &PrimitiveButtonWrapper::pressedChanged, view, &LinkButtonStyleView::setPressed);
    }
    const auto* text = qobject_cast<QLabel*>(label);
    setAccessibleControl(wrapper, QAccessible::Link, text != nullptr ? text->text() : QString());
    wrapper->setCursor(Qt::PointingHandCursor);
    return wrapper;
}

}  // namespace

LinkButtonStyleView::LinkButtonStyleView(bool isPressed, QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content), pressed_(isPressed) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(content_);
    // Narrower than its label when it must be: the label then elides.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    restyle();
}

QColor LinkButtonStyleView::linkColor() {
    return isDarkPalette(QApplication::palette()) ? QColor(10, 132, 255) : QColor(0, 122, 255);
}

QColor LinkButtonStyleView::contentColor(bool pressed, bool enabled) {
    if (!enabled) return systemGray();
    return brightened(linkColor(), pressed ? kPressedBrightness : 0);
}

bool LinkButtonStyleView::isUnderlined() const { return hovering_ && isEnabled(); }

void LinkButtonStyleView::restyle() {
    setForegroundColor(content_, contentColor(pressed_, isEnabled()));
    QFont font = content_->font();
    font.setUnderline(isUnderlined());
    content_->setFont(font);
    update();
}

void LinkButtonStyleView::setPressed(bool pressed) {
    if (pressed == pressed_) return;
    pressed_ = pressed;
    restyle();
}

void LinkButtonStyleView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovering_ = true;
    restyle();
}

void LinkButtonStyleView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovering_ = false;
    restyle();
}

void LinkButtonStyleView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) restyle();
}

void LinkButtonStyleView::paintEvent(QPaintEvent*) {
    if (!showsFocusRing(parentWidget())) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    drawFocusRing(painter, shape);
}

PrimitiveButtonWrapper* LinkStyle::makeBody(QWidget* label, std::function<void()> trigger, QWidget* parent) const {
    return makeLink(label, std::move(trigger), true, parent);
}

PrimitiveButtonWrapper* LinkStyle::makeBody(const QString& title, std::function<void()> trigger,
                                            QWidget* parent) const {
    return makeBody(makePlainLabel(title), std::move(trigger), parent);
}

PrimitiveButtonWrapper* CustomLinkButtonStyle::makeBody(QWidget* label, std::function<void()> trigger,
                                                        QWidget* parent) const {
    return makeLink(label, std::move(trigger), false, parent);
}

PrimitiveButtonWrapper* CustomLinkButtonStyle::makeBody(const QString& title, std::function<void()> trigger,
                                                        QWidget* parent) const {
    return makeBody(makePlainLabel(title), std::move(trigger), parent);
}

}  // namespace orvane::ui
