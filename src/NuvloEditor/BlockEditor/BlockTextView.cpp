#include "NuvloEditor/BlockEditor/BlockTextView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "NuvloEditor/BlockEditor/HiddenTextKeeper.h"
#include "NuvloEditor/BlockEditor/LayoutFragment.h"
#include "NuvloRuntime/Logging.h"

namespace nuvlo::editor {

BlockTextView::BlockTextView(QWidget* parent) : QTextEdit(parent) {
    hiddenText_ = new HiddenTextKeeper(*this);
}

void BlockTextView::paintEvent(QPaintEvent* event) {
    hiddenText_->follow();
    {
        QPainter painter(viewport());
        const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        paintFragmentBackgrounds(painter, *document(), offset, event->rect());
    }
    QTextEdit::paintEvent(event);
    if (highlightRects.empty()) return;
    QPainter painter(viewport());
    for (const auto& rect : highlightRects) painter.fillRect(rect, Qt::red);
    runtime::logger("NuvloEditor")->debug("did draw hightligt rects");
}

void BlockTextView::mousePressEvent(QMouseEvent* event) {
    selectionAtPress_ = SelectionRange::of(textCursor());
    QTextEdit::mousePressEvent(event);
}

void BlockTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double-click arrives as this event alone; the word it selects is
    // reported at the release like any other press's change.
    if (!selectionAtPress_) selectionAtPress_ = SelectionRange::of(textCursor());
    QTextEdit::mouseDoubleClickEvent(event);
}

void BlockTextView::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    if (!selectionAtPress_) return;
    const SelectionRange noted = *selectionAtPress_;
    selectionAtPress_.reset();
    const SelectionRange now = SelectionRange::of(textCursor());
    if (now != noted && onSelectionRangeChanged) onSelectionRangeChanged(now);
}

BlockViewCoordinator::~BlockViewCoordinator() {
    // A view nobody took into a window goes with its coordinator.
    if (textView_ && !textView_->parent()) delete textView_.data();
}

BlockTextView* BlockViewCoordinator::textView() {
    if (!textView_) {
        textView_ = new BlockTextView();
        textView_->setDelegate(this);
        lastSelection_ = SelectionRange::of(textView_->textCursor());
        connect(textView_, &QTextEdit::cursorPositionChanged, this, &BlockViewCoordinator::selectionChanged);
        connect(textView_, &QTextEdit::selectionChanged, this, &BlockViewCoordinator::selectionChanged);
    }
    return textView_;
}

void BlockViewCoordinator::selectionChanged() {
    const SelectionRange now = SelectionRange::of(textView_->textCursor());
    if (now == lastSelection_) return;
    runtime::logger("NuvloEditor")
        ->debug("willChangeSelectionFromCharacterRange {} to {}", lastSelection_.description().toStdString(),
                now.description().toStdString());
    lastSelection_ = now;
}

}  // namespace nuvlo::editor
