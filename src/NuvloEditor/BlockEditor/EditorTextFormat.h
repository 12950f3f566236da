#pragma once

// The vocabulary the block editor writes into its QTextDocument: the format properties that tie
// each paragraph to its block type and each run to its element type, the object types of its
// attachments, and the paragraph fonts of the heading levels.

#include <QFont>
#include <QString>
#include <QTextFormat>

#include <optional>

class QTextBlock;
class QTextDocument;

namespace nuvlo::editor {

// Text properties of the editor's formats.
enum EditorTextProperty : int {
    // Block format: the block type's code ("h1", "rich_texts", "gallery", ...), for the whole
    // paragraph.
    kBlockTypeProperty = QTextFormat::UserProperty + 1,
    // Char format: the element type's code ("text", "inline_code", "bold", ...) of one run.
    kElementTypeProperty,
    // Char format of an inline-code attachment: the code as UTF-8 bytes.
    kAttachmentContentsProperty,
    // Char format of a gallery attachment: its NuvloGalleryAttachment.
    kGalleryAttachmentProperty,
    // Block format: the layout fragment the paragraph is drawn with (LayoutFragment::Kind).
    kLayoutFragmentProperty,
    // Block format: comment depth of a gallery fragment.
    kCommentDepthProperty,
    // Block format: the block the paragraph was written from (DocumentBlocks::HeldBlock), and its
    // id as text.
    kBlockProperty,
    kBlockIDProperty,
    // Char format: the element the run shows (DocumentBlocks::HeldElement), and its id as text.
    kElementProperty,
    kElementIDProperty,
};

// Object types of the editor's attachment characters.
enum EditorObjectType : int {
    kInlineCodeObject = QTextFormat::UserObject + 1,
    kGalleryObject,
    kDividerObject,
};

// The name the editor gives its gallery content.
inline constexpr const char* kNuvloGallery = "NuvloGallery";

struct ParagraphFont {
    qreal pixelSize = 0;
    QFont::Weight weight = QFont::Normal;
    friend bool operator==(const ParagraphFont&, const ParagraphFont&) = default;
};

// The paragraph font of a block type's code at body size `base`: headings scale it, every other
// paragraph is the body font.
ParagraphFont paragraphFont(const QString& blockType, qreal base);
QFont makeParagraphFont(const ParagraphFont& font);

// The block type code of a paragraph, nothing when it has none.
std::optional<QString> blockTypeOf(const QTextBlock& block);

}  // namespace nuvlo::editor
