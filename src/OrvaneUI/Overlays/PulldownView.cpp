#include "OrvaneUI/Overlays/PulldownView.h"

#include <QApplication>
#include <QMouseEvent>

#include <cmath>

#include "OrvaneEssentials/HapticsCenter.h"

namespace orvane::ui {

PulldownView::PulldownView(nuvlo::runtime::Published<bool>& showPulldown, QWidget* content, ViewBuilder pulldownView,
                           ViewBuilder pulldownIndicator, QWidget* parent)
    : QWidget(parent),
      showPulldown_(showPulldown),
      content_(content),
      indicator_(pulldownIndicator()),
      makePulldown_(std::move(pulldownView)),
      hapticTap_([] { orvane::essentials::HapticsCenter::shared().playTransient(); }) {
    content_->setParent(this);
    indicator_->setParent(this);
    indicator_->raise();
    // Every mouse event of the content passes here first, wherever inside it it lands.
    qApp->installEventFilter(this);
    follow(showPulldown_.get());
    subscription_ = showPulldown_.subscribe([this](const bool& shown) { follow(shown); });
}

double PulldownView::shownTranslateY() const { return shownY_.valueAt(animationClock(this).now()); }

void PulldownView::follow(bool showPulldown) {
    if (showPulldown == pulldownShown_ && (pulldown_ != nullptr || !showPulldown)) return;
    pulldownShown_ = showPulldown;
    if (showPulldown) {
        if (pulldown_ == nullptr) {
            pulldown_ = makePulldown_();
            pulldown_->setParent(this);
        }
        content_->hide();
        indicator_->hide();
        pulldown_->show();
    } else {
        if (pulldown_ != nullptr) pulldown_->hide();
        content_->show();
        indicator_->show();
        // Back at rest, coming in from the bottom edge (a first showing starts at rest).
        gesture_.translateY = 0;
        if (isVisible()) {
            shownY_.jumpTo(height());
            shownY_.animateTo(0, animationClock(this).now(), kReturnDuration, TimingCurve::easeOut);
            startTicking();
        } else {
            shownY_.jumpTo(0);
        }
    }
    placeChildren();
}

void PulldownView::placeChildren() {
    const int y = static_cast<int>(std::lround(shownTranslateY()));
    content_->setGeometry(rect().translated(0, y));
    const QSize indicatorSize = indicator_->sizeHint().boundedTo(size());
    indicator_->setGeometry(QRect(QPoint((width() - indicatorSize.width()) / 2, y + static_cast<int>(PulldownGesture::kIndicatorOffset)),
                                  indicatorSize));
    if (pulldown_ != nullptr) pulldown_->setGeometry(rect());
}

void PulldownView::startTicking() {
    if (ticker_) return;
    ticker_ = animationClock(this).scheduleRepeating(FrameTicker::kFrameInterval, [this] {
        placeChildren();
        if (!shownY_.isMovingAt(animationClock(this).now())) ticker_.cancel();
    });
}

void PulldownView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

bool PulldownView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || pulldownShown_ || !(widget == content_ || content_->isAncestorOf(widget))) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // An event a child ignored reaches its parent too: the global position makes the second
    // sighting change nothing.
    const QPointF at = mouse->globalPosition();
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() == Qt::LeftButton && !pressedAt_) {
            pressedAt_ = at;
            dragging_ = false;
        }
        return false;
    }
    if (!pressedAt_) return false;
    const QPointF travel = at - *pressedAt_;
    if (type == QEvent::MouseMove) {
        if (!dragging_ && std::hypot(travel.x(), travel.y()) >= PulldownGesture::kMinimumDistance) dragging_ = true;
        if (dragging_) {
            if (gesture_.changed(travel.y()) && hapticTap_) hapticTap_();
            ticker_.cancel();
            shownY_.jumpTo(gesture_.translateY);
            placeChildren();
        }
        return false;
    }
    if (mouse->button() != Qt::LeftButton) return false;
    pressedAt_.reset();
    if (!dragging_) return false;
    dragging_ = false;
    if (gesture_.ended(travel.y())) {
        showPulldown_.set(!showPulldown_.get());
    } else {
        shownY_.animateTo(0, animationClock(this).now(), kSpringBackDuration, TimingCurve::easeOut);
        startTicking();
    }
    return false;
}

PulldownView* pulldown(QWidget* view, nuvlo::runtime::Published<bool>& showPulldown, ViewBuilder pulldownView,
                       ViewBuilder pulldownIndicator) {
    return new PulldownView(showPulldown, view, std::move(pulldownView), std::move(pulldownIndicator));
}

}  // namespace orvane::ui
