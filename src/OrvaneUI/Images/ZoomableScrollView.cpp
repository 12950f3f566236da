#include "OrvaneUI/Images/ZoomableScrollView.h"

#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace orvane::ui {

ZoomableScrollView::ZoomableScrollView(QWidget* parent) : QAbstractScrollArea(parent) {
    // Scroll bars only when there is something to scroll: a fitted document shows none.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet("QAbstractScrollArea { background: transparent; }");
}

void ZoomableScrollView::update(const QSizeF& size, Content content) {
    size_ = size;
    content_ = std::move(content);
    // Fitted to the whole area: the scroll bars a zoomed-in document showed go once it fits.
    const auto range = fitMagnification(QSizeF(maximumViewportSize()), size);
    if (range) {
        // The magnification is set before the new limits, within the limits in force then.
        setMagnification(range->fit);
        maximum_ = range->maximum;
        minimum_ = range->minimum;
    }
    updateScrollBars();
    viewport()->update();
}

void ZoomableScrollView::setMagnification(qreal magnification, QPointF anchor) {
    const qreal next = std::clamp(magnification, minimum_, maximum_);
    const QPointF documentPoint = (anchor + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value())) / magnification_;
    magnification_ = next;
    updateScrollBars();
    const QPointF scrolled = documentPoint * magnification_ - anchor;
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(scrolled.x())));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(scrolled.y())));
    viewport()->update();
}

QRectF ZoomableScrollView::documentVisibleRect() const {
    const QRectF proposed(QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()) / magnification_,
                          QSizeF(viewport()->size()) / magnification_);
    return centeredClipBounds(proposed, size_);
}

void ZoomableScrollView::updateScrollBars() {
    // The area the document gets: the whole view, less each scroll bar the document needs there.
    // Decided from the whole view, not from the viewport of the moment, so bars shown for a
    // zoomed-in document go again once it fits.
    const QSize full = maximumViewportSize();
    const int documentWidth = static_cast<int>(std::lround(size_.width() * magnification_));
    const int documentHeight = static_cast<int>(std::lround(size_.height() * magnification_));
    const int barWidth = verticalScrollBar()->sizeHint().width();
    const int barHeight = horizontalScrollBar()->sizeHint().height();
    bool across = documentWidth > full.width();
    bool down = documentHeight > full.height();
    if (across && !down) down = documentHeight > full.height() - barHeight;
    if (down && !across) across = documentWidth > full.width() - barWidth;
    const QSize area(full.width() - (down ? barWidth : 0), full.height() - (across ? barHeight : 0));
    horizontalScrollBar()->setRange(0, std::max(0, documentWidth - area.width()));
    verticalScrollBar()->setRange(0, std::max(0, documentHeight - area.height()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setPageStep(area.height());
}

void ZoomableScrollView::paintEvent(QPaintEvent*) {
    if (!content_ || size_.isEmpty()) return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = documentVisibleRect();
    painter.scale(magnification_, magnification_);
    painter.translate(-bounds.topLeft());
    content_(painter, size_);
}

void ZoomableScrollView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ZoomableScrollView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        const qreal steps = event->angleDelta().y() / 120.0;
        setMagnification(magnification_ * std::pow(1.25, steps), event->position());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

bool ZoomableScrollView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            setMagnification(magnification_ * (1.0 + gesture->value()), gesture->position());
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ZoomableScrollView::scrollContentsBy(int, int) { viewport()->update(); }

}  // namespace orvane::ui
