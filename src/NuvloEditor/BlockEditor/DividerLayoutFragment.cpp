#include "NuvloEditor/BlockEditor/DividerLayoutFragment.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::editor {

QRectF DividerLayoutFragment::renderingSurfaceBounds(const QRectF& baseBounds) const {
    if (!width) return baseBounds;
    return {baseBounds.center().x() - *width, baseBounds.top(), *width, baseBounds.height()};
}

void DividerLayoutFragment::draw(QPainter& painter, QPointF point, const QRectF& layoutFrame) const {
    painter.save();
    const qreal ruleWidth = width.value_or(layoutFrame.width());
    painter.fillRect(QRectF(point.x(), point.y() + layoutFrame.height() * 0.5, ruleWidth, 1), orvane::ui::systemGray());
    painter.restore();
}

QSizeF DividerTextAttachment::intrinsicSize(QTextDocument* document, int, const QTextFormat& format) {
    const qreal height = QFontMetricsF(format.toCharFormat().font()).height();
    return {std::max<qreal>(0, document ? document->textWidth() : 0), height};
}

void DividerTextAttachment::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat&) {
    DividerLayoutFragment().draw(*painter, rect.topLeft(), rect);
}

}  // namespace nuvlo::editor
