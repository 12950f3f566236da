#include "OrvaneUI/Overlays/PopoverWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "OrvaneUI/Style/KitColors.h"

namespace orvane::ui {

namespace {

Edge opposite(Edge edge) {
    switch (edge) {
    case Edge::top: return Edge::bottom;
    case Edge::bottom: return Edge::top;
    case Edge::leading: return Edge::trailing;
    case Edge::trailing: return Edge::leading;
    }
    return Edge::top;
}

// The frame beside `anchor` on `side`, centred on the anchor along that side.
QRect frameBeside(const QRect& anchor, QSize size, Edge side) {
    const QPoint centre = anchor.center();
    switch (side) {
    case Edge::top: return {QPoint(centre.x() - size.width() / 2, anchor.top() - size.height()), size};
    case Edge::bottom: return {QPoint(centre.x() - size.width() / 2, anchor.bottom() + 1), size};
    case Edge::leading: return {QPoint(anchor.left() - size.width(), centre.y() - size.height() / 2), size};
    case Edge::trailing: return {QPoint(anchor.right() + 1, centre.y() - size.height() / 2), size};
    }
    return {};
}

bool fitsAlongSide(const QRect& frame, const QRect& available, Edge side) {
    const bool vertical = side == Edge::top || side == Edge::bottom;
    return vertical ? frame.top() >= available.top() && frame.bottom() <= available.bottom()
                    : frame.left() >= available.left() && frame.right() <= available.right();
}

QRect keptInside(QRect frame, const QRect& available) {
    if (frame.right() > available.right()) frame.moveRight(available.right());
    if (frame.bottom() > available.bottom()) frame.moveBottom(available.bottom());
    if (frame.left() < available.left()) frame.moveLeft(available.left());
    if (frame.top() < available.top()) frame.moveTop(available.top());
    return frame;
}

}  // namespace

PopoverPlacement placePopover(const QRect& anchor, QSize windowSize, Edge side, const QRect& available) {
    QRect frame = frameBeside(anchor, windowSize, side);
    if (!fitsAlongSide(frame, available, side)) {
        const QRect flipped = frameBeside(anchor, windowSize, opposite(side));
        if (fitsAlongSide(flipped, available, opposite(side))) {
            frame = flipped;
            side = opposite(side);
        }
    }
    frame = keptInside(frame, available);
    PopoverPlacement placement{frame, opposite(side), 0};
    const bool vertical = side == Edge::top || side == Edge::bottom;
    const int corner = PopoverWindow::kCornerRadius + PopoverWindow::kArrowLength;
    if (vertical) {
        placement.arrowPosition = std::clamp(anchor.center().x() - frame.left(), corner, std::max(corner, frame.width() - corner));
    } else {
        placement.arrowPosition = std::clamp(anchor.center().y() - frame.top(), corner, std::max(corner, frame.height() - corner));
    }
    return placement;
}

PopoverWindow::PopoverWindow(QWidget* content, QWidget* owner) : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), content_(content) {
    setAttribute(Qt::WA_TranslucentBackground);
    // A click on the anchor closes the popover and stops there: replayed, it would open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(content_);
    applyMargins();
}

void PopoverWindow::applyMargins() {
    const int arrow = kArrowLength;
    const Edge side = placement_.arrowSide;
    layout()->setContentsMargins(kPadding + (side == Edge::leading ? arrow : 0), kPadding + (side == Edge::top ? arrow : 0),
                                 kPadding + (side == Edge::trailing ? arrow : 0), kPadding + (side == Edge::bottom ? arrow : 0));
}

void PopoverWindow::open(QWidget* anchor, const QRect& anchorRect, Edge side) {
    if (!isVisible()) returnFocusTo_ = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : anchor;
    anchor_ = anchor;
    anchorRect_ = anchorRect;
    side_ = side;
    // The margins depend on the arrow's side: lay out for the asked side first, then for the
    // side the placement chose.
    placement_.arrowSide = opposite(side);
    applyMargins();
    layout()->activate();
    QScreen* screen = anchor->screen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(QPoint(), QSize(1 << 20, 1 << 20));
    const QRect globalAnchor(anchor->mapToGlobal(anchorRect.topLeft()), anchorRect.size());
    placement_ = placePopover(globalAnchor, sizeHint().expandedTo(minimumSizeHint()), side, available);
    applyMargins();
    if (screen != nullptr) {
        create();
        windowHandle()->setScreen(screen);
    }
    setGeometry(placement_.frame);
    update();
    if (!isVisible()) {
        show();
        // The first control of the content that takes the focus from the keyboard, so one can
        // type at once; the window itself when there is none.
        QWidget* first = nullptr;
        for (QWidget* candidate = content_->nextInFocusChain(); candidate != content_ && content_->isAncestorOf(candidate);
             candidate = candidate->nextInFocusChain()) {
            if ((candidate->focusPolicy() & Qt::TabFocus) && candidate->isVisibleTo(this) && candidate->isEnabled()) {
                first = candidate;
                break;
            }
        }
        if (first == nullptr && (content_->focusPolicy() & Qt::TabFocus)) first = content_;
        (first != nullptr ? first : this)->setFocus(Qt::PopupFocusReason);
    }
}

bool PopoverWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Content that grows or shrinks while open: the window takes its new size beside the anchor.
    if (event->type() == QEvent::LayoutRequest && isVisible() && anchor_ != nullptr) open(anchor_, anchorRect_, side_);
    return handled;
}

void PopoverWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int arrow = kArrowLength;
    const Edge side = placement_.arrowSide;
    const QRectF body = QRectF(rect()).adjusted(side == Edge::leading ? arrow : 0, side == Edge::top ? arrow : 0,
                                                side == Edge::trailing ? -arrow : 0, side == Edge::bottom ? -arrow : 0)
                            .adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(body, kCornerRadius, kCornerRadius);
    const qreal tip = placement_.arrowPosition;
    QPolygonF triangle;
    switch (side) {
    case Edge::top: triangle << QPointF(tip - arrow, body.top() + 1) << QPointF(tip, 0.5) << QPointF(tip + arrow, body.top() + 1); break;
    case Edge::bottom:
        triangle << QPointF(tip - arrow, body.bottom() - 1) << QPointF(tip, height() - 0.5) << QPointF(tip + arrow, body.bottom() - 1);
        break;
    case Edge::leading: triangle << QPointF(body.left() + 1, tip - arrow) << QPointF(0.5, tip) << QPointF(body.left() + 1, tip + arrow); break;
    case Edge::trailing:
        triangle << QPointF(body.right() - 1, tip - arrow) << QPointF(width() - 0.5, tip) << QPointF(body.right() - 1, tip + arrow);
        break;
    }
    QPainterPath arrowPath;
    arrowPath.addPolygon(triangle);
    arrowPath.closeSubpath();
    shape = shape.united(arrowPath).simplified();
    // Lighter than the window in a light palette and darker in a dark one, edged a little more
    // firmly than a separator, so it reads as lying above the window.
    painter.setPen(QPen(withOpacity(palette().color(QPalette::WindowText), 0.2), 1));
    painter.setBrush(controlBackgroundColor());
    painter.drawPath(shape);
}

void PopoverWindow::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PopoverWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (returnFocusTo_ != nullptr && returnFocusTo_->isVisible()) returnFocusTo_->setFocus(Qt::PopupFocusReason);
    returnFocusTo_ = nullptr;
    emit closed();
}

}  // namespace orvane::ui
