#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "OrvaneUI/Buttons/KitAccessible.h"

namespace orvane::ui {

bool PressTracker::ended(QPointF location, const QRectF& frame) {
    pressed_ = false;
    return contains(frame, location);
}

bool PressTracker::contains(const QRectF& frame, QPointF location) {
    const QRectF r = frame.normalized();
    if (r.isEmpty()) return false;
    return location.x() >= r.left() && location.x() < r.right() && location.y() >= r.top() &&
           location.y() < r.bottom();
}

PrimitiveButtonWrapper::PrimitiveButtonWrapper(std::function<void()> onTrigger, QWidget* parent)
    : QWidget(parent), onTrigger_(std::move(onTrigger)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setFocusPolicy(Qt::TabFocus);
}

void PrimitiveButtonWrapper::setContent(QWidget* content) {
    if (content_ != nullptr) {
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = content;
    if (content_ != nullptr) {
        layout()->addWidget(content_);
        setSizePolicy(content_->sizePolicy());
        // The drawn body shows the focus ring of the wrapper, which holds the focus.
        repaintOnFocusChange(content_, this);
    }
    nameFromContent();
}

// Every pressable body is a button to assistive technology, named by the label it shows, unless
// its style says more (a radio, a link, a check box) or its owner names it.
void PrimitiveButtonWrapper::nameFromContent() {
    if (!property("orvaneAccessibleRole").isValid()) {
        setAccessibleControl(this, QAccessible::Button, shownName(content_));
        namedByContent_ = true;
    } else if (namedByContent_ || accessibleName().isEmpty()) {
        namedByContent_ = true;
        setAccessibleName(shownName(content_));
    }
}

void PrimitiveButtonWrapper::setPressed(bool pressed) {
    if (pressed == tracker_.isPressed()) return;
    if (pressed) {
        tracker_.changed();
    } else {
        tracker_.cancelled();
    }
    emit pressedChanged(pressed);
}

void PrimitiveButtonWrapper::cancelPress() { setPressed(false); }

void PrimitiveButtonWrapper::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setPressed(true);
}

void PrimitiveButtonWrapper::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    setPressed(true);
}

void PrimitiveButtonWrapper::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !tracker_.isPressed()) {
        event->ignore();
        return;
    }
    const bool completed = tracker_.ended(event->position(), frame_);
    emit pressedChanged(false);
    if (completed && onTrigger_) onTrigger_();
}

// Space and Return click a focused button, as they do any Qt button.
void PrimitiveButtonWrapper::keyPressEvent(QKeyEvent* event) {
    const bool activates = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                           event->key() == Qt::Key_Enter;
    if (!activates || event->isAutoRepeat()) {
        QWidget::keyPressEvent(event);
        return;
    }
    setPressed(true);
}

void PrimitiveButtonWrapper::keyReleaseEvent(QKeyEvent* event) {
    const bool activates = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                           event->key() == Qt::Key_Enter;
    if (!activates || event->isAutoRepeat() || !tracker_.isPressed()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    setPressed(false);
    if (onTrigger_) onTrigger_();
}

void PrimitiveButtonWrapper::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    frame_ = QRectF(rect());
}

void PrimitiveButtonWrapper::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    frame_ = QRectF(rect());
    // A label filled in after the body was made names it now.
    if (accessibleName().isEmpty()) nameFromContent();
}

// A press that ends without a release (hidden, disabled) drops the pressed look and clicks
// nothing.
void PrimitiveButtonWrapper::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    cancelPress();
}

// A key held down while the focus moves on (Space, then Tab) is released elsewhere: the press
// ends here without a click.
void PrimitiveButtonWrapper::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    cancelPress();
}

void PrimitiveButtonWrapper::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) cancelPress();
}

}  // namespace orvane::ui
