#include "NuvloEditor/BlockEditor/SharedTextContentStorage.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "NuvloEditor/BlockEditor/DocumentBlocks.h"
#include "NuvloEditor/BlockEditor/EditorTextFormat.h"
#include "NuvloEditor/BlockEditor/InlineCodeAttachment.h"

namespace nuvlo::editor {

SharedTextContentStorage::SharedTextContentStorage(std::vector<core::NuvloBlock> blocks, qreal baseFontSize)
    : blocks_(std::move(blocks)), baseFontSize_(baseFontSize), document_(std::make_unique<QTextDocument>()) {
    // The view's frame and insets place the text; the document adds no margin of its own.
    document_->setDocumentMargin(0);
    document_->setDefaultFont(makeParagraphFont(paragraphFont({}, baseFontSize_)));
    rebuildTextStorage();
}

std::unique_ptr<SharedTextContentStorage> SharedTextContentStorage::restored() {
    return std::make_unique<SharedTextContentStorage>(core::NuvloBlock::defaultBlocks(), 16);
}

SharedTextContentStorage::~SharedTextContentStorage() = default;

void SharedTextContentStorage::rebuildTextStorage() {
    if (!document_) return;
    DocumentBlocks::write(*document_, blocks_, baseFontSize_);
}

QString SharedTextContentStorage::storedText() const {
    QString text;
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) text += visibleTextToStored(it.fragment().text(), it.fragment().charFormat());
        // Every paragraph ends with its line feed, the last one too.
        if (!blocks_.empty()) text += QLatin1Char('\n');
    }
    return text;
}

}  // namespace nuvlo::editor
