#pragma once

// The model behind the block editor: the document its text views show, with the attachment
// handlers registered on the document's layout. It reads and writes the content as blocks,
// inserts images as gallery attachments and gives each paragraph its layout fragment.

#include <QImage>
#include <QList>
#include <QObject>
#include <QTextCursor>

#include <memory>
#include <vector>

#include "NuvloCore/Document/NuvloBlock.h"
#include "NuvloEditor/BlockEditor/LayoutFragment.h"
#include "NuvloEditor/BlockEditor/SharedTextContentStorage.h"

class QAbstractTextDocumentLayout;
class QTextDocument;

namespace nuvlo::editor {

class NuvloEditorStoreDelegate {
public:
    virtual ~NuvloEditorStoreDelegate() = default;
    virtual void editorStoreDidChangeContent() = 0;
};

class NuvloEditorStore : public QObject {
    Q_OBJECT

public:
    // The font size blocks are written at.
    static constexpr double kBlocksFontSize = 12;

    explicit NuvloEditorStore(std::unique_ptr<SharedTextContentStorage> textContentStorage, QObject* parent = nullptr);
    ~NuvloEditorStore() override;

    SharedTextContentStorage& textContentStorage() const noexcept { return *textContentStorage_; }
    QTextDocument* document() const noexcept { return textContentStorage_->textStorage(); }
    QAbstractTextDocumentLayout* textLayoutManager() const;

    // Told when images were inserted. Not owned: whoever sets it clears it before it goes.
    NuvloEditorStoreDelegate* delegate() const noexcept { return delegate_; }
    void setDelegate(NuvloEditorStoreDelegate* delegate) noexcept { delegate_ = delegate; }

    // The current text as blocks: every block as it was written, except what was edited since.
    std::vector<core::NuvloBlock> blocks() const;
    // Replaces the whole text with the blocks, body text at 12 px.
    void setBlocks(const std::vector<core::NuvloBlock>& blocks);

    // One gallery attachment per image at the end of the text, each its own undo step; the
    // first starts a new line when text ends the document. The delegate is told once, also for
    // no images.
    void insertImages(const QList<QImage>& images);
    // The same at `at` (its selection replaced): the first starts a new line after text, and
    // text after the last goes on a line of its own. `at` ends after the last picture.
    void insertImages(const QList<QImage>& images, QTextCursor& at);

    // The fragment of the paragraph at `position`: a gallery fragment for gallery paragraphs,
    // else the text system's own.
    LayoutFragment textLayoutFragment(int position) const;

    // Registers the attachment handlers on the document's layout and gives every paragraph its
    // fragment. Construction does it once.
    void setUpTextLayout();

private:
    void applyLayoutFragments();
    void insertImage(const QImage& image, QTextCursor& at);

    std::unique_ptr<SharedTextContentStorage> textContentStorage_;
    NuvloEditorStoreDelegate* delegate_ = nullptr;
};

}  // namespace nuvlo::editor
