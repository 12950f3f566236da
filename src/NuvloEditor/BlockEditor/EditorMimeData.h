#pragma once

// What the editor puts on the clipboard and into drags: its own form, which keeps every element
// (inline code, mentions with their targets, links with their addresses, styles) and pictures
// (the selection as blocks in the post document's JSON, one block of its paragraph's kind per
// paragraph, pictures as PNG data addresses), HTML for other programs (code, mentions, web
// links) and plain text with each chip's text in its place. The forms are written when a
// reader asks for them, so copying a large picture costs nothing until it is pasted elsewhere. Read back, the editor's own form
// restores the chips and pictures at a cursor.

#include <QHash>
#include <QImage>
#include <QMimeData>

#include <functional>
#include <optional>
#include <vector>

#include "NuvloCore/Document/NuvloBlock.h"

class QAbstractTextDocumentLayout;
class QTextCursor;

namespace nuvlo::editor {

class EditorMimeData : public QMimeData {
    Q_OBJECT

public:
    static constexpr const char* kMimeType = "application/x-nuvlo-editor-blocks+json";

    // The selection of `cursor`, read now: later edits of the document do not change it.
    static EditorMimeData* fromSelection(const QTextCursor& cursor);

    // Paragraphs as text blocks of text, inline-code (a nestable run holding the code) and
    // image elements; an image's picture is in `images()` under its element's id.
    const std::vector<core::NuvloBlock>& blocks() const noexcept { return blocks_; }
    const QHash<QString, QImage>& images() const noexcept { return images_; }

    // The text with each chip's code in its place; pictures leave nothing.
    QString plainText() const;
    QString html() const;
    // The editor's own form, pictures as PNG data addresses.
    QByteArray json() const;
    // One element as HTML: inline code as code, a mention with its target, a web link as a
    // link; anything else as its text.
    static QString htmlOf(const core::NuvloElement& element);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    const QByteArray& pngOf(const QString& imageID) const;

    std::vector<core::NuvloBlock> blocks_;
    QHash<QString, QImage> images_;
    mutable QHash<QString, QByteArray> encoded_;
};

// One picture of the editor's form: the element's id and its encoded bytes (empty when its
// address is no PNG or JPEG data address).
struct EditorFormImage {
    QString id;
    QByteArray encoded;
};

// The blocks of the editor's own form in `json`; throws core::coding::DecodingError.
std::vector<core::NuvloBlock> decodeEditorForm(const QByteArray& json);
// The encoded pictures the blocks carry, in order.
std::vector<EditorFormImage> encodedImagesOf(const std::vector<core::NuvloBlock>& blocks);

// Whether another program may be handed `address` to open: web (http, https) addresses only,
// as for a click on a link.
bool isOpenableAddress(std::string_view address);
// Links and URLs of content from outside whose address is not openable become their text.
void keepOnlyOpenableLinks(std::vector<core::NuvloBlock>& blocks);
// Cuts the blocks to `cap` characters (a paragraph break counts one): text, mentions and links
// are cut inside, code and pictures kept whole or left out. The characters kept when it cut,
// -1 when all fit.
qsizetype capEditorForm(std::vector<core::NuvloBlock>& blocks, qsizetype cap);

// Writes the blocks at `cursor` (replacing its selection) as one edit: the first block's content
// joins the cursor's paragraph, later blocks open paragraphs of their kind; elements come back as
// they were (chips, mentions, links), with fresh ids, and each image whose id `pictureOf` knows
// becomes a gallery attachment of `layout`.
void insertEditorForm(QTextCursor& cursor, const std::vector<core::NuvloBlock>& blocks,
                      const std::function<std::optional<QImage>(const QString& imageID)>& pictureOf,
                      QAbstractTextDocumentLayout* layout);

}  // namespace nuvlo::editor
