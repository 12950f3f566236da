#include "OrvaneUI/Images/ZoomableScrollView.h"

#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace orvane::ui {

ZoomableScrollView::ZoomableScrollView(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet("QAbstractScrollArea { background: transparent; }");
}

void ZoomableScrollView::update(const QSizeF& size, Content content) {
    size_ = size;
    content_ = std::move(content);
    const auto range = fitMagnification(QSizeF(viewport()->size()), size);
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
    const QSizeF scaled = size_ * magnification_;
    const QSize area = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(scaled.width())) - area.width()));
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(scaled.height())) - area.height()));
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
