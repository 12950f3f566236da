#include "NuvloEditor/BlockEditor/NuvloEditorStore.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "NuvloEditor/BlockEditor/DividerLayoutFragment.h"
#include "NuvloEditor/BlockEditor/DocumentBlocks.h"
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
    return DocumentBlocks::read(*document());
}

void NuvloEditorStore::setBlocks(const std::vector<core::NuvloBlock>& blocks) {
    DocumentBlocks::write(*document(), blocks, kBlocksFontSize);
    applyLayoutFragments();
    document()->clearUndoRedoStacks();
}

void NuvloEditorStore::insertImages(const QList<QImage>& images) {
    // At the end whatever the selection.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    insertImages(images, end);
}

void NuvloEditorStore::insertImages(const QList<QImage>& images, QTextCursor& at) {
    runtime::logger("NuvloEditorStore")->info("inserting  {} images...", images.size());
    for (const auto& image : images) insertImage(image, at);
    if (delegate_) delegate_->editorStoreDidChangeContent();
}

void NuvloEditorStore::insertImage(const QImage& image, QTextCursor& at) {
    const auto breaksLine = [](QChar character) {
        return character == QChar::ObjectReplacementCharacter || character == QChar::LineSeparator;
    };
    auto attachment = std::make_shared<NuvloGalleryAttachment>(image);
    attachment->textLayoutManager = textLayoutManager();
    // Each image one undo step.
    at.beginEditBlock();
    at.removeSelectedText();
    // A picture beside text gets a line of its own: the text's line would otherwise be laid out
    // as tall as the picture that no longer fits beside it.
    if (!at.atBlockStart() && !breaksLine(document()->characterAt(at.position() - 1)))
        at.insertText(QString(QChar::LineSeparator));
    at.insertText(QString(QChar::ObjectReplacementCharacter), NuvloGalleryAttachment::charFormat(std::move(attachment)));
    if (!at.atBlockEnd() && !breaksLine(document()->characterAt(at.position()))) {
        at.insertText(QString(QChar::LineSeparator));
        at.movePosition(QTextCursor::PreviousCharacter);
    }
    at.endEditBlock();
}

LayoutFragment NuvloEditorStore::textLayoutFragment(int position) const {
    if (document()->isEmpty()) return LayoutFragment();
    const auto type = blockTypeOf(document()->findBlock(position));
    if (type && *type == kGalleryBlockType) return LayoutFragment(LayoutFragment::Kind::gallery);
    return LayoutFragment();
}

void NuvloEditorStore::applyLayoutFragments() {
    QTextCursor cursor(document());
    bool editing = false;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const LayoutFragment fragment = textLayoutFragment(block.position());
        if (fragment.kind() == LayoutFragment::of(block).kind()) continue;
        // All paragraphs in one edit, so the layout hears of them once.
        if (!editing) cursor.beginEditBlock();
        editing = true;
        QTextBlockFormat format = block.blockFormat();
        fragment.applyTo(format);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    if (editing) cursor.endEditBlock();
}

}  // namespace nuvlo::editor
