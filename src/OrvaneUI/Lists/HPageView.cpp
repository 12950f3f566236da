/*
 * Shows one page at a time by sliding a row that holds all the pages side by side. A page change
 * in the proxy sets a new target for the offset, which either jumps or is animated by a repeating
 * timer, and placePages() turns the current offset into geometry. A resize drops any slide and
 * jumps. The overlay is kept apart from the row and masked down to its controls.
 */
#include "OrvaneUI/Lists/HPageView.h"

#include <QEvent>
#include <QLayout>

#include <algorithm>

namespace orvane::ui {

HPageView::HPageView(const PagesBuilder& pages, QWidget* parent) : QWidget(parent) {
    proxy_ = new PageViewProxy(this);
    row_ = new QWidget(this);
    if (pages) pages_ = pages(proxy_);
    for (QWidget* page : pages_) page->setParent(row_);
    // The count is set before the signal is connected, so pageChanged() does not run while the
    // pager is still being built.
    proxy_->setPagesCount(static_cast<int>(pages_.size()));
    connect(proxy_, &PageViewProxy::currentPageChanged, this, &HPageView::pageChanged);
    placePages();
}

HPageView& HPageView::overlayView(const OverlayBuilder& overlay) {
    config_->overlayView = overlay;
    delete overlay_;
    overlay_ = overlay ? overlay(*proxy_, size()) : nullptr;
    if (overlay_) {
        overlay_->setParent(this);
        overlay_->setGeometry(rect());
        overlay_->installEventFilter(this);
        overlay_->show();
        overlay_->raise();
        updateOverlayMask();
    }
    return *this;
}

qreal HPageView::rowOffset() const { return offset_.valueAt(animationClock(this).now()); }

void HPageView::pageChanged() {
    // Pages further right need a more negative offset: page 2 at a width of 300 gives -600.
    const qreal target = -static_cast<qreal>(width()) * proxy_->currentPage();
    if (target == offset_.target()) return;
    auto& clock = animationClock(this);
    // A slide needs both a requested animation and a visible pager; otherwise the row jumps.
    if (const auto animation = proxy_->lastAnimation(); animation && isVisible()) {
        offset_.animateTo(target, clock.now(), animation->duration, animation->curve);
        frames_ = clock.scheduleRepeating(FrameTicker::kFrameInterval, [this] {
            // Placing comes before the check, so the tick that finds the motion over has already
            // put the row at its end.
            placePages();
            if (!offset_.isMovingAt(animationClock(this).now())) frames_.cancel();
        });
    } else {
        offset_.jumpTo(target);
        frames_.cancel();
    }
    placePages();
}

void HPageView::placePages() {
    const int count = static_cast<int>(pages_.size());
    // Three pages at a width of 300 make a row of 900, with page 1 at 300. With no pages the row
    // keeps the width of one.
    row_->setGeometry(qRound(rowOffset()), 0, width() * std::max(count, 1), height());
    for (int index = 0; index < count; ++index) pages_[static_cast<std::size_t>(index)]->setGeometry(width() * index, 0, width(), height());
}

void HPageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width moves the row at once: the current page stays in place.
    offset_.jumpTo(-static_cast<qreal>(width()) * proxy_->currentPage());
    frames_.cancel();
    placePages();
    if (overlay_) overlay_->setGeometry(rect());
}

bool HPageView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == overlay_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        // The controls' places first, then the mask from them.
        if (overlay_->layout()) overlay_->layout()->activate();
        updateOverlayMask();
        // An overlay that places its controls in its own resize handler has placed them after this.
        QMetaObject::invokeMethod(this, &HPageView::updateOverlayMask, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void HPageView::updateOverlayMask() {
    if (!overlay_) return;
    // Clicks on the overlay's empty space reach the page below; its controls take their own.
    const QRegion controls = overlay_->childrenRegion();
    if (controls.isEmpty()) {
        // Qt treats an empty region as no mask at all, which would let the overlay take every
        // click. One pixel outside it masks everything away.
        overlay_->setMask(QRegion(-1, -1, 1, 1));
    } else {
        overlay_->setMask(controls);
    }
}

}  // namespace orvane::ui
