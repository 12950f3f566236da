/*
 * Paints a divider and keeps its focus flag. A left click released inside the view goes through
 * focus() to setFocused, which updates the local flag, passes the value to the published one when
 * there is one, and asks for a repaint. Painting reads the local flag alone.
 */
#include "NuvloEditor/DividerBlockView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "NuvloRuntime/Published.h"
#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::editor {

namespace {
constexpr int kOuter = 8;   // above and below
constexpr int kInner = 4;   // around the rule
constexpr int kRule = 1;
const QColor kIndigo(0x58, 0x56, 0xD6);
}  // namespace

DividerBlockView::DividerBlockView(core::block::DividerBlock block, bool editable, runtime::Published<bool>* focused,
                                   bool localFocused, QWidget* parent)
    : BlockWidget(parent), block_(std::move(block)), editable_(editable), focused_(focused), localFocused_(localFocused) {}

// The width plays no part: 2 * 8 + 2 * 4 + 1 gives 25 px.
int DividerBlockView::heightFor(int) const { return 2 * kOuter + 2 * kInner + kRule; }

void DividerBlockView::setFocused(bool focused) {
    const bool changed = focused != localFocused_;
    localFocused_ = focused;
    // The published flag is written even when the local one already had this value, so the two
    // agree after each call; the focus clearing and repaint below run only on a change.
    if (focused_) focused_->set(focused);
    if (!changed) return;
    if (focused) {
        // Keyboard focus leaves any text view of the window for the divider's highlight.
        if (QWidget* window = QApplication::activeWindow()) {
            if (QWidget* holder = window->focusWidget()) holder->clearFocus();
        }
    }
    update();
}

void DividerBlockView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) focus();
    BlockWidget::mouseReleaseEvent(event);
}

void DividerBlockView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF padded(0, kOuter, width(), 2 * kInner + kRule);
    // The clamp gives an empty rule, not a negative width, when the view is narrower than 8 px.
    painter.fillRect(QRectF(kInner, kOuter + kInner, std::max(0, width() - 2 * kInner), kRule),
                     orvane::ui::separatorColor());
    if (!localFocused_) return;
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath highlight;
    highlight.addRoundedRect(padded.adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
    painter.fillPath(highlight, orvane::ui::withOpacity(kIndigo, 0.2));
    painter.setPen(QPen(kIndigo, 1));
    painter.drawPath(highlight);
}

}  // namespace nuvlo::editor
