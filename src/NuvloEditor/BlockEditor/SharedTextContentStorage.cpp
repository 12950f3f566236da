#include "NuvloEditor/BlockEditor/SharedTextContentStorage.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "NuvloEditor/BlockEditor/EditorTextFormat.h"
#include "NuvloEditor/BlockEditor/InlineCodeAttachment.h"

namespace nuvlo::editor {

namespace {

using core::NuvloElement;

QString code(std::string_view raw) { return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())); }

}  // namespace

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
    document_->clear();
    if (blocks_.empty()) return;

    QTextCursor cursor(document_.get());
    bool first = true;
    for (const auto& block : blocks_) {
        // A block of a kind this program does not know keeps its paragraph, untyped and in the
        // body font, so the paragraphs after it stay with their own blocks.
        const auto type = block.type();
        const QString blockType = type ? code(core::block::rawValue(*type)) : QString();
        QTextBlockFormat blockFormat;
        if (type) blockFormat.setProperty(kBlockTypeProperty, blockType);
        const QFont font = makeParagraphFont(paragraphFont(blockType, baseFontSize_));
        QTextCharFormat lineFeed;
        lineFeed.setFont(font);
        lineFeed.setProperty(kElementTypeProperty, QStringLiteral("text"));
        // The line feed that ends the paragraph before opens this one.
        if (first) {
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(lineFeed);
        } else {
            cursor.insertBlock(blockFormat, lineFeed);
        }
        first = false;

        const auto* elements = block.elements();
        if (!elements) continue;
        for (const auto& element : *elements) {
            const auto type = element.type();
            if (!type) continue;  // unknown to this program: nothing to type the run with
            const QString text = QString::fromStdString(element.text());
            if (text.isEmpty()) continue;
            QTextCharFormat run;
            run.setFont(font);
            run.setProperty(kElementTypeProperty, code(core::element::rawValue(*type)));
            if (*type == NuvloElement::ElementType::inlineCode) {
                cursor.insertText(QString(QChar::ObjectReplacementCharacter), InlineCodeAttachment::fromCode(text).charFormat(run));
            } else {
                cursor.insertText(text, run);
            }
        }
    }
    document_->clearUndoRedoStacks();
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
