#pragma once

// The editor's text for a list of blocks: one paragraph per block, typed with the block's code;
// one run per inline element, typed with the element's code; headings in their fonts and inline
// code shown as chips. The document is written once, at construction; after that it changes
// only through edits.

#include <QString>

#include <memory>
#include <vector>

#include "NuvloCore/Document/NuvloBlock.h"

class QTextDocument;

namespace nuvlo::editor {

class SharedTextContentStorage {
public:
    SharedTextContentStorage(std::vector<core::NuvloBlock> blocks, qreal baseFontSize);
    // What a storage restored without content holds: the default document at body size 16.
    static std::unique_ptr<SharedTextContentStorage> restored();
    ~SharedTextContentStorage();

    SharedTextContentStorage(const SharedTextContentStorage&) = delete;
    SharedTextContentStorage& operator=(const SharedTextContentStorage&) = delete;

    const std::vector<core::NuvloBlock>& blocks() const noexcept { return blocks_; }
    qreal baseFontSize() const noexcept { return baseFontSize_; }
    QTextDocument* textStorage() const noexcept { return document_.get(); }

    // Writes the whole text again from `blocks()`.
    void rebuildTextStorage();

    // The text as stored: each inline-code chip stands for its code's characters again.
    QString storedText() const;

private:
    std::vector<core::NuvloBlock> blocks_;
    qreal baseFontSize_;
    std::unique_ptr<QTextDocument> document_;
};

}  // namespace nuvlo::editor
