#include "OrvaneUI/Layout/ResizableView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Style/Contrast.h"
#include "OrvaneUI/Style/KitColors.h"

namespace orvane::ui {

namespace {

bool onLeftSide(Edge edge, Qt::LayoutDirection direction) {
    return (edge == Edge::leading) == (direction == Qt::LeftToRight);
}

}  // namespace

ResizeBar::ResizeBar(QWidget* target, Edge edge, int thickness, std::function<void(QPointF)> onDragging,
                     std::function<void()> onDraggingEnd)
    : QWidget(target),
      target_(target),
      edge_(edge),
      thickness_(thickness),
      onDragging_(std::move(onDragging)),
      onDraggingEnd_(std::move(onDraggingEnd)) {
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::SizeHorCursor);
    // Keyboard users reach the strip with Tab and move it with the arrow keys.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleRole(this, QAccessible::Grip, tr("Resize"));
    repaintOnFocusChange(this, this);
    target_->installEventFilter(this);
    follow();
    raise();
    show();
}

void ResizeBar::follow() {
    const QRect bounds = target_->rect();
    switch (edge_) {
    case Edge::top:
        setGeometry(0, 0, bounds.width(), thickness_);
        break;
    case Edge::bottom:
        setGeometry(0, bounds.height() - thickness_, bounds.width(), thickness_);
        break;
    case Edge::leading:
    case Edge::trailing:
        setGeometry(onLeftSide(edge_, target_->layoutDirection()) ? 0 : bounds.width() - thickness_, 0, thickness_,
                    bounds.height());
        break;
    }
    // Content added to the target later must not cover the strip.
    raise();
}

bool ResizeBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange ||
                               event->type() == QEvent::ChildAdded)) {
        follow();
    }
    return false;
}

void ResizeBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    inResizing_ = true;
    lastPosition_ = event->globalPosition();
    event->accept();
}

void ResizeBar::mouseMoveEvent(QMouseEvent* event) {
    if (!inResizing_ || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    const QPointF delta = event->globalPosition() - lastPosition_;
    lastPosition_ = event->globalPosition();
    if (onDragging_) onDragging_(delta);
    event->accept();
}

void ResizeBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!inResizing_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    inResizing_ = false;
    if (onDraggingEnd_) onDraggingEnd_();
    event->accept();
}

// The arrows along the strip's axis move it by kKeyStep points, as a drag of the pointer would,
// each press a whole drag.
void ResizeBar::keyPressEvent(QKeyEvent* event) {
    const bool across = edge_ == Edge::leading || edge_ == Edge::trailing;
    QPointF delta;
    switch (event->key()) {
    case Qt::Key_Left: delta = QPointF(-kKeyStep, 0); break;
    case Qt::Key_Right: delta = QPointF(kKeyStep, 0); break;
    case Qt::Key_Up: delta = QPointF(0, -kKeyStep); break;
    case Qt::Key_Down: delta = QPointF(0, kKeyStep); break;
    default: QWidget::keyPressEvent(event); return;
    }
    if (across != (delta.y() == 0) || inResizing_) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (onDragging_) onDragging_(delta);
    if (onDraggingEnd_) onDraggingEnd_();
    event->accept();
}

// Invisible to the pointer, the strip shows itself while it has the keyboard focus.
void ResizeBar::paintEvent(QPaintEvent*) {
    if (!showsFocusRing(this)) return;
    QPainter painter(this);
    painter.fillRect(rect(), focusRingColor(accentColor(), backdropColor(this)));
}

qreal clampedResize(qreal value, std::optional<qreal> minSize, std::optional<qreal> maxSize) {
    qreal result = value;
    if (minSize && result < *minSize) result = *minSize;
    if (maxSize && result > *maxSize) result = *maxSize;
    return std::isnan(result) ? 0 : std::max<qreal>(0, result);
}

std::optional<qreal> draggedSize(Edge edge, Qt::Orientation axis, qreal size, QPointF delta,
                                 Qt::LayoutDirection direction) {
    switch (edge) {
    case Edge::top:
        return axis == Qt::Vertical ? std::optional(size - delta.y()) : std::nullopt;
    case Edge::bottom:
        return axis == Qt::Vertical ? std::optional(size + delta.y()) : std::nullopt;
    case Edge::leading:
    case Edge::trailing:
        if (axis != Qt::Horizontal) return std::nullopt;
        return onLeftSide(edge, direction) ? size - delta.x() : size + delta.x();
    }
    return std::nullopt;
}

ResizableView::ResizableView(Qt::Orientation axis, Edge edge, qreal initialSize, std::optional<qreal> minSize,
                             std::optional<qreal> maxSize, QWidget* content, QWidget* parent)
    : QWidget(parent),
      axis_(axis),
      edge_(edge),
      initialSize_(initialSize),
      minSize_(minSize),
      maxSize_(maxSize),
      content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(content_);
    bar_ = new ResizeBar(this, edge_, kBarThickness, [this](QPointF delta) { dragged(delta); },
                         [this] { released(); });
}

std::optional<qreal> ResizableView::shownSize() const {
    if (!size_) return std::nullopt;
    // The strip lies inside the view: a view narrower than the strip could never be grabbed
    // again. A maximum below the strip's thickness still wins.
    const qreal strip = maxSize_ ? std::min<qreal>(kBarThickness, *maxSize_) : kBarThickness;
    return std::max(strip, clampedResize(*size_, minSize_, maxSize_));
}

void ResizableView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window brought back from the task bar is the same appearance; a view shown again is not.
    if (event->spontaneous()) return;
    size_ = initialSize_;
    apply();
}

void ResizableView::dragged(QPointF delta) {
    if (!size_) return;
    const std::optional<qreal> next = draggedSize(edge_, axis_, *size_, delta, layoutDirection());
    if (!next) return;
    size_ = next;
    apply();
}

void ResizableView::released() {
    if (!size_) return;
    size_ = clampedResize(*size_, minSize_, maxSize_);
    apply();
}

void ResizableView::apply() {
    const std::optional<qreal> shown = shownSize();
    if (!shown) return;
    const int length = qRound(*shown);
    if (axis_ == Qt::Horizontal) {
        setFixedWidth(length);
    } else {
        setFixedHeight(length);
    }
}

}  // namespace orvane::ui
