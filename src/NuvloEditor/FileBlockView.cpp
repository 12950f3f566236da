/*
 * Paints a fixed-height row with a page icon built from paths. The hover flag starts with the
 * constructor's value and then follows the enter and leave events, which ask for a repaint; only
 * the background depends on it.
 */
#include "NuvloEditor/FileBlockView.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::editor {

FileBlockView::FileBlockView(core::block::FileBlock block, bool isHover, QWidget* parent)
    : BlockWidget(parent), block_(std::move(block)), hovered_(isHover) {
    setAttribute(Qt::WA_Hover);
}

// 16 px of icon with 4 px above and below make 24, whatever the width.
int FileBlockView::heightFor(int) const { return kIconHeight + 2 * kInset; }

void FileBlockView::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    BlockWidget::enterEvent(event);
}

void FileBlockView::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    BlockWidget::leaveEvent(event);
}

void FileBlockView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovered_) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(background, orvane::ui::withOpacity(orvane::ui::systemGray(), 0.4));
    }
    // A document: a page with a folded corner, filled in the text colour.
    const qreal h = kIconHeight, w = h * 0.78;
    const QPointF origin(kInset, kInset);
    QPainterPath page;
    // With h at 16, w is 12.48: the top edge stops about 7.7 px along, and the cut corner meets
    // the right edge 4.8 px down.
    page.moveTo(origin);
    page.lineTo(origin + QPointF(w * 0.62, 0));
    page.lineTo(origin + QPointF(w, h * 0.3));
    page.lineTo(origin + QPointF(w, h));
    page.lineTo(origin + QPointF(0, h));
    page.closeSubpath();
    painter.fillPath(page, orvane::ui::textColor());
    QPainterPath fold;
    fold.moveTo(origin + QPointF(w * 0.62, 0));
    fold.lineTo(origin + QPointF(w * 0.62, h * 0.3));
    fold.lineTo(origin + QPointF(w, h * 0.3));
    // The fold lies inside the filled page, so it is stroked in the window colour to stand out
    // from the text colour.
    painter.setPen(QPen(palette().color(QPalette::Window), 1));
    painter.drawPath(fold);
}

}  // namespace nuvlo::editor
