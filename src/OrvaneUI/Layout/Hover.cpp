#include "OrvaneUI/Layout/Hover.h"

#include <QEnterEvent>
#include <QHideEvent>
#include <QVBoxLayout>

namespace orvane::ui {

Hover::Hover(std::optional<HoverAnimation> animation, QWidget* content, Apply apply, QWidget* parent)
    : QWidget(parent), animation_(animation), content_(content), apply_(std::move(apply)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    setSizePolicy(content_->sizePolicy());
    setAttribute(Qt::WA_Hover);
    if (apply_) apply_(false, 0);
}

qreal Hover::amount() const { return amount_.valueAt(animationClock(this).now()); }

void Hover::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHover(true);
}

void Hover::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHover(false);
}

// A hidden widget gets no leave: it would stay hovered when shown again elsewhere.
void Hover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) setHover(false);
}

void Hover::setHover(bool isHover) {
    if (isHover == isHover_) return;
    isHover_ = isHover;
    nuvlo::runtime::Clock& clock = animationClock(this);
    if (animation_) {
        amount_.animateTo(isHover ? 1 : 0, clock.now(), animation_->duration, animation_->curve);
        if (!ticker_) ticker_ = clock.scheduleRepeating(FrameTicker::kFrameInterval, [this] { frame(); });
    } else {
        amount_.jumpTo(isHover ? 1 : 0);
    }
    if (apply_) apply_(isHover_, amount());
}

void Hover::frame() {
    const bool moving = amount_.isMovingAt(animationClock(this).now());
    if (apply_) apply_(isHover_, amount());
    if (!moving) ticker_.cancel();
}

}  // namespace orvane::ui
