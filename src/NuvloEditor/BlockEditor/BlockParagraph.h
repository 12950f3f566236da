#pragma once

// Text elements for layouts that treat a paragraph as a container: a paragraph whose only child
// is one plain paragraph of the same text, and a line of text cut from a longer one.

#include <QTextDocumentFragment>

#include <vector>

#include "NuvloEditor/BlockEditor/SelectionRange.h"

namespace nuvlo::editor {

class BlockParagraph {
public:
    explicit BlockParagraph(QTextDocumentFragment text) : text_(std::move(text)) {}

    const QTextDocumentFragment& text() const noexcept { return text_; }
    // One plain paragraph holding the same text.
    std::vector<QTextDocumentFragment> childElements() const { return {text_}; }

private:
    QTextDocumentFragment text_;
};

struct TextLineFragment {
    QTextDocumentFragment text;
    SelectionRange range;
};

}  // namespace nuvlo::editor
