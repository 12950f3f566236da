/*
 * Builds the bubble's outline as one path of lines and cubic curves and fills it behind a content
 * widget held by a layout. The path is built anew from the widget's size at each paint, while the
 * margins that clear the tail are set once, by the constructor.
 */
#include "OrvaneUI/Layout/ChatBubbleShape.h"

#include <QHBoxLayout>
#include <QPainter>

#include "OrvaneUI/Style/KitColors.h"

namespace orvane::ui {

QString rawValue(ChatBubbleDirection direction) {
    return direction == ChatBubbleDirection::left ? QStringLiteral("left") : QStringLiteral("right");
}

std::optional<ChatBubbleDirection> chatBubbleDirectionFromRawValue(const QString& raw) {
    for (const auto direction : {ChatBubbleDirection::left, ChatBubbleDirection::right}) {
        if (rawValue(direction) == raw) return direction;
    }
    return std::nullopt;
}

QPainterPath ChatBubbleShape::path(const QRectF& rect) const {
    const qreal w = rect.width();
    const qreal h = rect.height();
    // The right-hand bubble is the left-hand one mirrored: x becomes w - x.
    const bool mirrored = direction == ChatBubbleDirection::right;
    // With w = 200 the start point moves from x = 25 to 175, and the end of the tail from 0 to
    // 200.
    const auto p = [&](qreal x, qreal y) { return QPointF(mirrored ? w - x : x, y); };
    QPainterPath path;
    path.moveTo(p(25, h));
    path.lineTo(p(w - 20, h));
    path.cubicTo(p(w - 8, h), p(w, h - 8), p(w, h - 20));
    path.lineTo(p(w, 20));
    path.cubicTo(p(w, 8), p(w - 8, 0), p(w - 20, 0));
    path.lineTo(p(21, 0));
    path.cubicTo(p(12, 0), p(4, 8), p(4, 20));
    path.lineTo(p(4, h - 11));
    // The tail runs from here to the start point: out to the bottom corner, then back into the
    // body's bottom edge.
    path.cubicTo(p(4, h - 1), p(0, h), p(0, h));
    path.lineTo(p(-0.05, h - 0.01));
    path.cubicTo(p(4, h + 0.5), p(8, h - 1), p(11, h - 4));
    path.cubicTo(p(16, h), p(20, h), p(25, h));
    return path;
}

ChatBubbleView::ChatBubbleView(ChatBubbleDirection direction, QWidget* content, std::optional<QColor> fill,
                               QWidget* parent)
    : QWidget(parent), shape_{direction}, content_(content), fill_(fill) {
    auto* layout = new QHBoxLayout(this);
    constexpr int kTailInset = 4;
    const bool left = direction == ChatBubbleDirection::left;
    // A left bubble gets 14, 10, 10, 10 (left, top, right, bottom) and a right one 10, 10, 14, 10.
    layout->setContentsMargins(kPadding + (left ? kTailInset : 0), kPadding, kPadding + (left ? 0 : kTailInset),
                               kPadding);
    layout->addWidget(content_);
    setSizePolicy(content_->sizePolicy());
}

// The accent colour is looked up at each call, so a changed one shows at the next repaint.
QColor ChatBubbleView::fillColor() const { return fill_.value_or(accentColor()); }

void ChatBubbleView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape_.path(rect()), fillColor());
}

}  // namespace orvane::ui
