/*
 * Places one content widget in each of three containers and turns the resulting geometry into a
 * length or size for others. The axis reader and the square set the content's geometry by hand,
 * after a resize and after a LayoutRequest, which Qt posts when the content's hints change. The
 * size reader leaves placement to a box layout and watches the content's resize events. Each
 * compares with its last measurement, so an unchanged one is not reported again.
 */
#include "OrvaneUI/Layout/SizeReaders.h"

#include <QEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane::ui {

namespace {

// The maximum is applied last and wins. A content without a size hint, (-1, -1), comes out at its
// minimum size.
QSize preferredSize(const QWidget* widget) {
    return widget->sizeHint().expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize());
}

}  // namespace

SingleAxisGeometryReader::SingleAxisGeometryReader(Qt::Orientation axis, Qt::Alignment alignment, QWidget* content,
                                                   std::function<void(qreal)> onLength, QWidget* parent)
    : QWidget(parent), axis_(axis), alignment_(alignment), content_(content), onLength_(std::move(onLength)) {
    content_->setParent(this);
    const QSizePolicy inner = content_->sizePolicy();
    if (axis_ == Qt::Horizontal) {
        setSizePolicy(QSizePolicy::Expanding, inner.verticalPolicy());
    } else {
        setSizePolicy(inner.horizontalPolicy(), QSizePolicy::Expanding);
    }
    // Runs inside the constructor, so the callback cannot yet use the pointer its creator is about
    // to receive.
    if (onLength_) onLength_(length_);
}

QSize SingleAxisGeometryReader::sizeHint() const { return preferredSize(content_); }

// Zero along the measured axis, so the content's own minimum does not keep the container from
// shrinking and reporting the shorter length.
QSize SingleAxisGeometryReader::minimumSizeHint() const {
    const QSize inner = content_->minimumSizeHint();
    return axis_ == Qt::Horizontal ? QSize(0, inner.height()) : QSize(inner.width(), 0);
}

// The content may grow to the whole length along the measured axis; a content that does not
// grow sits where the alignment puts it. Across the axis it keeps its own size.
void SingleAxisGeometryReader::placeContent() {
    const QSize preferred = preferredSize(content_);
    const QSizePolicy policy = content_->sizePolicy();
    QSize size = preferred;
    if (axis_ == Qt::Horizontal) {
        // With width 200 and a preferred width of 80, a Preferred policy yields 200, a Fixed or
        // Maximum one 80.
        size.setWidth(policy.horizontalPolicy() & QSizePolicy::GrowFlag ? width() : std::min(preferred.width(), width()));
        size.setHeight(std::min(height(), preferred.height()));
        if (policy.verticalPolicy() & QSizePolicy::GrowFlag) size.setHeight(height());
    } else {
        size.setHeight(policy.verticalPolicy() & QSizePolicy::GrowFlag ? height()
                                                                       : std::min(preferred.height(), height()));
        size.setWidth(std::min(width(), preferred.width()));
        if (policy.horizontalPolicy() & QSizePolicy::GrowFlag) size.setWidth(width());
    }
    size = size.boundedTo(content_->maximumSize());
    content_->setGeometry(QStyle::alignedRect(layoutDirection(), alignment_, size, rect()));
}

void SingleAxisGeometryReader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeContent();
    const qreal measured = axis_ == Qt::Horizontal ? width() : height();
    // A first length of exactly 10 equals the starting value and brings no second call; nor does a
    // resize across the axis.
    if (measured != length_) {
        length_ = measured;
        if (onLength_) onLength_(length_);
    }
}

bool SingleAxisGeometryReader::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeContent();
    }
    return QWidget::event(event);
}

ViewSizeReader::ViewSizeReader(QWidget* content, std::function<void(QSize)> onSize, QWidget* parent)
    : QWidget(parent), content_(content), onSize_(std::move(onSize)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    setSizePolicy(content_->sizePolicy());
    content_->installEventFilter(this);
}

bool ViewSizeReader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::Resize && content_->size() != size_) {
        size_ = content_->size();
        if (onSize_) onSize_(size_);
    }
    // False lets the content handle its own resize as usual.
    return false;
}

SquareContainer::SquareContainer(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    content_->setParent(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    measure();
}

void SquareContainer::measure() {
    const QSize preferred = preferredSize(content_);
    const int side = std::max(preferred.width(), preferred.height());
    // A preferred size of 40 by 24 gives side 40 and puts the content at (0, 8) in a 40 by 40
    // square. updateGeometry() runs only for a new side, since the relayout it asks for can resize
    // this widget and lead back here.
    if (side != side_) {
        side_ = side;
        updateGeometry();
    }
    content_->setGeometry(QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, preferred, rect()));
}

void SquareContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    measure();
}

bool SquareContainer::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) measure();
    return QWidget::event(event);
}

}  // namespace orvane::ui
