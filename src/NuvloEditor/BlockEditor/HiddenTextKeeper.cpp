#include "NuvloEditor/BlockEditor/HiddenTextKeeper.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

#include "NuvloEditor/BlockEditor/LayoutFragment.h"

namespace nuvlo::editor {

namespace {

QTextEdit::ExtraSelection hiding(const QTextBlock& block) {
    QTextEdit::ExtraSelection hidden;
    hidden.cursor = QTextCursor(block);
    hidden.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    hidden.format.setForeground(Qt::transparent);
    return hidden;
}

}  // namespace

HiddenTextKeeper::HiddenTextKeeper(QTextEdit& view) : QObject(&view), view_(view) {
    // A document set on the view is noticed at its first change or paint, whichever comes first.
    connect(&view_, &QTextEdit::textChanged, this, &HiddenTextKeeper::follow);
    follow();
}

void HiddenTextKeeper::follow() {
    QTextDocument* document = view_.document();
    if (document == document_) return;
    disconnect(changes_);
    document_ = document;
    hidden_.clear();
    if (!document) return;
    changes_ = connect(document, &QTextDocument::contentsChange, this, &HiddenTextKeeper::contentsChange);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        if (!LayoutFragment::of(block).showsText()) hidden_.push_back(hiding(block));
    publish();
}

void HiddenTextKeeper::contentsChange(int from, int, int added) {
    if (!document_ || document_ != view_.document()) return;
    // The paragraphs the change touched; every other paragraph kept its format and its text,
    // and the cursors of its selection moved with the text.
    const QTextBlock first = document_->findBlock(from);
    const QTextBlock last = document_->findBlock(std::min(from + added, document_->characterCount() - 1));
    if (!first.isValid() || !last.isValid()) return;
    const int start = first.position(), end = last.position() + last.length();
    const auto touched = [&](const QTextEdit::ExtraSelection& selection) {
        const int position = selection.cursor.selectionStart();
        return position >= start && position < end;
    };
    const auto before = hidden_.size();
    hidden_.erase(std::remove_if(hidden_.begin(), hidden_.end(), touched), hidden_.end());
    bool changed = hidden_.size() != before;
    for (QTextBlock block = first; block.isValid() && block.position() < end; block = block.next()) {
        if (LayoutFragment::of(block).showsText()) continue;
        hidden_.push_back(hiding(block));
        changed = true;
    }
    if (changed) publish();
}

void HiddenTextKeeper::publish() { view_.setExtraSelections(hidden_); }

}  // namespace nuvlo::editor
