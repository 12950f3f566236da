#include "NuvloEditor/BlockEditor/NuvloEditorStore.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "NuvloCore/Document/BlockConversions.h"
#include "NuvloEditor/BlockEditor/AttributedTextDocument.h"
#include "NuvloEditor/BlockEditor/DividerLayoutFragment.h"
#include "NuvloEditor/BlockEditor/EditorTextFormat.h"
#include "NuvloEditor/BlockEditor/InlineCodeAttachment.h"
#include "NuvloEditor/BlockEditor/NuvloGalleryAttachment.h"
#include "NuvloRuntime/Logging.h"

namespace nuvlo::editor {

namespace {
const QString kGalleryBlockType = QStringLiteral("gallery");
}  // namespace

NuvloEditorStore::NuvloEditorStore(std::unique_ptr<SharedTextContentStorage> textContentStorage, QObject* parent)
    : QObject(parent), textContentStorage_(std::move(textContentStorage)) {
    setUpTextLayout();
}

NuvloEditorStore::~NuvloEditorStore() = default;

QAbstractTextDocumentLayout* NuvloEditorStore::textLayoutManager() const { return document()->documentLayout(); }

void NuvloEditorStore::setUpTextLayout() {
    auto* layout = textLayoutManager();
    layout->registerHandler(kInlineCodeObject, new AttachmentViewProvider(this));
    layout->registerHandler(kGalleryObject, new NuvloGalleryAttachmentViewProvider(this));
    layout->registerHandler(kDividerObject, new DividerTextAttachment(this));
    applyLayoutFragments();
    document()->clearUndoRedoStacks();
}

std::vector<core::NuvloBlock> NuvloEditorStore::blocks() const {
    return core::blocksFromAttributedText(readAttributedText(*document()));
}

void NuvloEditorStore::setBlocks(const std::vector<core::NuvloBlock>& blocks) {
    writeAttributedText(*document(), core::attributedTextFromBlocks(blocks, kBlocksFontSize));
    applyLayoutFragments();
    document()->clearUndoRedoStacks();
}

void NuvloEditorStore::insertImages(const QList<QImage>& images) {
    runtime::logger("NuvloEditorStore")->info("inserting  {} images...", images.size());
    for (const auto& image : images) {
        auto attachment = std::make_shared<NuvloGalleryAttachment>(image);
        attachment->textLayoutManager = textLayoutManager();
        // At the end whatever the selection, each image one undo step.
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        // A picture after text starts a line of its own: the text's line would otherwise be laid
        // out as tall as the picture that no longer fits beside it.
        const QChar before = document()->characterAt(cursor.position() - 1);
        if (!cursor.atBlockStart() && before != QChar::ObjectReplacementCharacter && before != QChar::LineSeparator)
            cursor.insertText(QString(QChar::LineSeparator));
        cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                          NuvloGalleryAttachment::charFormat(std::move(attachment)));
        cursor.endEditBlock();
    }
    if (delegate_) delegate_->editorStoreDidChangeContent();
}

LayoutFragment NuvloEditorStore::textLayoutFragment(int position) const {
    if (document()->isEmpty()) return LayoutFragment();
    const auto type = blockTypeOf(document()->findBlock(position));
    if (type && *type == kGalleryBlockType) return LayoutFragment(LayoutFragment::Kind::gallery);
    return LayoutFragment();
}

void NuvloEditorStore::applyLayoutFragments() {
    QTextCursor cursor(document());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const LayoutFragment fragment = textLayoutFragment(block.position());
        if (fragment.kind() == LayoutFragment::of(block).kind()) continue;
        QTextBlockFormat format = block.blockFormat();
        fragment.applyTo(format);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

}  // namespace nuvlo::editor
