#include "OrvaneUI/Overlays/OverlayDrawer.h"

#include <QVBoxLayout>

#include <cmath>

namespace orvane::ui {

OverlayDrawerViewModier::OverlayDrawerViewModier(QWidget* content, nuvlo::runtime::Published<bool>& isPresent, Edge slideFrom,
                                                 ViewBuilder drawerView, QWidget* parent)
    : QWidget(parent), content_(content), slideFrom_(slideFrom), makeDrawer_(std::move(drawerView)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    follow(isPresent.get());
    subscription_ = isPresent.subscribe([this](const bool& present) { follow(present); });
}

QRect OverlayDrawerViewModier::restingFrame() const {
    if (drawer_ == nullptr) return {};
    const QSize hint = drawer_->sizeHint().boundedTo(size());
    const QSizePolicy policy = drawer_->sizePolicy();
    const bool alongTopOrBottom = slideFrom_ == Edge::top || slideFrom_ == Edge::bottom;
    // Across its edge the drawer fills when it may grow, and is centred otherwise.
    const int width = alongTopOrBottom && (policy.horizontalPolicy() & QSizePolicy::ExpandFlag) ? this->width() : hint.width();
    const int height = !alongTopOrBottom && (policy.verticalPolicy() & QSizePolicy::ExpandFlag) ? this->height() : hint.height();
    const int centredX = (this->width() - width) / 2;
    const int centredY = (this->height() - height) / 2;
    switch (slideFrom_) {
    case Edge::top: return {centredX, 0, width, height};
    case Edge::bottom: return {centredX, this->height() - height, width, height};
    case Edge::leading: return {0, centredY, width, height};
    case Edge::trailing: return {this->width() - width, centredY, width, height};
    }
    return {};
}

void OverlayDrawerViewModier::follow(bool present) {
    if (present == present_) return;
    present_ = present;
    if (present && drawer_ == nullptr) {
        drawer_ = makeDrawer_();
        drawer_->setParent(this);
    }
    if (drawer_ == nullptr) return;
    drawer_->raise();
    drawer_->show();
    nuvlo::runtime::Clock& clock = animationClock(this);
    if (slideDuration_ && isVisible()) {
        presence_.animateTo(present ? 1 : 0, clock.now(), *slideDuration_, TimingCurve::easeInOut);
        if (!ticker_) ticker_ = clock.scheduleRepeating(FrameTicker::kFrameInterval, [this] { place(); });
    } else {
        presence_.jumpTo(present ? 1 : 0);
    }
    place();
}

void OverlayDrawerViewModier::place() {
    if (drawer_ == nullptr) return;
    const QRect resting = restingFrame();
    const double hidden = 1 - presence_.valueAt(animationClock(this).now());
    QPoint shift;
    switch (slideFrom_) {
    case Edge::top: shift = {0, -static_cast<int>(std::lround(hidden * resting.bottom() + hidden))}; break;
    case Edge::bottom: shift = {0, static_cast<int>(std::lround(hidden * (height() - resting.top())))}; break;
    case Edge::leading: shift = {-static_cast<int>(std::lround(hidden * (resting.right() + 1))), 0}; break;
    case Edge::trailing: shift = {static_cast<int>(std::lround(hidden * (width() - resting.left()))), 0}; break;
    }
    drawer_->setGeometry(resting.translated(shift));
    if (presence_.isMovingAt(animationClock(this).now())) return;
    ticker_.cancel();
    if (!present_) {
        // Closed: the drawer goes, and is built again on the next opening.
        drawer_->deleteLater();
        drawer_ = nullptr;
    }
}

void OverlayDrawerViewModier::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

OverlayDrawerViewModier* overlayDrawer(QWidget* view, nuvlo::runtime::Published<bool>& isPresent, Edge slideFrom,
                                       ViewBuilder drawerView) {
    return new OverlayDrawerViewModier(view, isPresent, slideFrom, std::move(drawerView));
}

}  // namespace orvane::ui
