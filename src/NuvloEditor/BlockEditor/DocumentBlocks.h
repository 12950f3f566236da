#pragma once

// A post's blocks as the editor's QTextDocument holds them, and read back out of it. Each
// paragraph carries the whole block it was written from (kind, id, indent, values, and the
// children of container kinds), each run the element it shows (mention targets, link addresses,
// styled children), so a document nobody edited reads back as exactly the blocks written, and
// an edited one keeps everything the edit did not touch. Reading never depends on how the text
// was written: typed, pasted or split paragraphs come back as blocks of their own.

#include <QString>
#include <QTextCharFormat>

#include <memory>
#include <vector>

#include "NuvloCore/Document/NuvloBlock.h"

class QTextCursor;
class QTextDocument;

namespace nuvlo::editor {

class DocumentBlocks {
public:
    using HeldBlock = std::shared_ptr<const core::NuvloBlock>;
    using HeldElement = std::shared_ptr<const core::NuvloElement>;

    // Replaces the document's content with one typed paragraph per block, headings in their
    // fonts scaled from `baseFontSize`, inline code as chips; the undo history starts afresh.
    // No blocks leave the document empty.
    static void write(QTextDocument& document, const std::vector<core::NuvloBlock>& blocks, qreal baseFontSize);

    // Lets every paragraph of `document` take its direction from its own text. Called before
    // content goes into an empty document, whose one paragraph may follow the view's direction
    // meanwhile: switching after the content is in would lay all of it out twice.
    static void takeDirectionsFromText(QTextDocument& document);

    // The document's content as blocks.
    static std::vector<core::NuvloBlock> read(const QTextDocument& document);

    // Inserts one element at `cursor` as the editor shows it (a chip for inline code, the run's
    // text for the rest), on top of `base`. Elements with nothing to show insert nothing.
    static void insertElement(QTextCursor& cursor, const HeldElement& element, const QTextCharFormat& base);

    // The format of a paragraph written for `block`, and of the line feed that opens it.
    static QTextBlockFormat paragraphFormat(const HeldBlock& block);
    static QTextCharFormat lineFeedFormat(const core::NuvloBlock& block, qreal baseFontSize);

    // What a paragraph or run was written from; none for text typed or pasted as plain text.
    static HeldBlock blockOf(const QTextFormat& format);
    static HeldElement elementOf(const QTextFormat& format);
    // The format without what ties it to an element or attachment: for text that is not part of
    // any (typed after a chip, pasted as plain text).
    static QTextCharFormat plainFormat(QTextCharFormat format);

    // `element` showing `shown` now (as the editor shows it): itself while its text is
    // unchanged, else the same element (style, mention target, link address) over the new text.
    static core::NuvloElement withText(const core::NuvloElement& element, const QString& shown);

    // The text an element shows in the editor: its own text, a styled run's children's text; a
    // line feed inside it as a line separator, so its paragraph stays one paragraph.
    static QString shownText(const core::NuvloElement& element);
};

}  // namespace nuvlo::editor
