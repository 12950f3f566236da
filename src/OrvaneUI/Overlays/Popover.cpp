#include "OrvaneUI/Overlays/Popover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Overlays/PopoverWindow.h"

namespace orvane::ui {

namespace {

// The side of the anchor a popover opens on when its arrow is on `arrowEdge` of the popover.
Edge sideForArrow(Edge arrowEdge) {
    switch (arrowEdge) {
    case Edge::top: return Edge::bottom;
    case Edge::bottom: return Edge::top;
    case Edge::leading: return Edge::trailing;
    case Edge::trailing: return Edge::leading;
    }
    return Edge::bottom;
}

constexpr QMargins kBorderedMargins(12, 6, 12, 6);

}  // namespace

QRect PopoverAttachmentAnchor::resolved(const QRect& bounds) const {
    if (rectangle) return *rectangle;
    if (unitPoint) {
        return {QPoint(bounds.left() + qRound(unitPoint->x() * bounds.width()), bounds.top() + qRound(unitPoint->y() * bounds.height())),
                QSize(1, 1)};
    }
    return bounds;
}

PopoverButton::PopoverButton(QWidget* label, bool bordered, QWidget* parent)
    : QAbstractButton(parent), label_(label), bordered_(bordered) {
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(bordered ? kBorderedMargins : QMargins());
    layout->addWidget(label_);
    // The button takes every click on its label.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(shownName(label_));
    connect(this, &QAbstractButton::clicked, this, [this] { setShown(!shown_); });
    repaintOnFocusChange(this, this);
}

PopoverWindow* PopoverButton::popoverWindow() const noexcept { return shown_ ? window_ : nullptr; }

QSize PopoverButton::sizeHint() const { return layout()->sizeHint(); }

void PopoverButton::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    if (shown) {
        if (window_ == nullptr) {
            window_ = new PopoverWindow(makeContent(), this);
            connect(window_, &PopoverWindow::closed, this, [this, window = window_] {
                if (!keepsWindow()) {
                    window->deleteLater();
                    if (window_ == window) window_ = nullptr;
                }
                setShown(false);
            });
        }
        window_->open(this, anchorRect(), openingSide());
    } else if (window_ != nullptr && window_->isVisible()) {
        window_->close();
    }
    emit popoverShownChanged(shown_);
}

void PopoverButton::reposition() {
    if (shown_ && window_ != nullptr) window_->open(this, anchorRect(), openingSide());
}

void PopoverButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (bordered_) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
        if (shown_) option.state |= QStyle::State_On;
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    }
    if (showsFocusRing(this)) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        drawFocusRing(painter, shape, bordered_ ? palette().color(QPalette::Button) : QColor());
    }
}

SimplePopover::SimplePopover(QWidget* view, Edge arrowEdge, ViewBuilder popoverContent, QWidget* parent)
    : PopoverButton(view, false, parent), arrowEdge_(arrowEdge), popoverContent_(std::move(popoverContent)) {}

Edge SimplePopover::openingSide() const { return sideForArrow(arrowEdge_); }

QWidget* simplePopover(QWidget* view, Edge arrowEdge, ViewBuilder content) {
    return new SimplePopover(view, arrowEdge, std::move(content));
}

Popover::Popover(PopoverAttachmentAnchor attachmentAnchor, Edge arrowEdge, ViewBuilder content, ViewBuilder label, QWidget* parent)
    : PopoverButton(label(), true, parent), attachmentAnchor_(attachmentAnchor), arrowEdge_(arrowEdge), content_(std::move(content)) {}

Edge Popover::openingSide() const { return sideForArrow(arrowEdge_); }

PopoverView::PopoverView(Edge preferredEdge, ViewBuilder label, ViewBuilder content, QWidget* parent)
    : PopoverButton(label(), true, parent), preferredEdge_(preferredEdge), content_(std::move(content)) {}

void PopoverView::setPreferredEdge(Edge edge) {
    preferredEdge_ = edge;
    reposition();
}

}  // namespace orvane::ui
