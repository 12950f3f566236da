#pragma once

// Which view shows each block of a column, the font its text takes, and the labels of numbered
// list items: pure decisions over the document, kept apart from the widgets that act on them.

#include <QFont>
#include <QString>

#include <optional>
#include <vector>

namespace nuvlo::core {
class NuvloBlock;
}

namespace nuvlo::editor {

enum class BlockViewKind {
    content,      // the block's own content (its elements, or its children), in the block's font
    bulletRow,
    numberedRow,
    checkboxRow,
    code,
    divider,
    gallery,
    embed,
    webBookmark,
    file,
    quote,
    todos,
    vote,
    progressText,  // "progressBlock.."
    tableText,     // "Table block"
};

BlockViewKind blockViewKind(const core::NuvloBlock& block);

// The text styles of the platform that some views use instead of a size from the base.
enum class TextStyle { body, title3 };
qreal pixelSize(TextStyle style);

struct BlockFont {
    qreal pixelSize = 0;
    QFont::Weight weight = QFont::Normal;
    friend bool operator==(const BlockFont&, const BlockFont&) = default;
};

// The font of a block whose kind is `content`; nothing when the block takes the font around it
// (a heading or list code it does not know).
std::optional<BlockFont> contentFont(const core::NuvloBlock& block, qreal baseFontSize);

QFont makeFont(const BlockFont& font);

// The marker of each numbered list item of a column ("" for every other block): its stored
// label when it has one, else its place in the run of numbered items it belongs to ("1.",
// "2.", ...). Each indent level counts on its own and starts again under a shallower item; any
// other block ends the run.
std::vector<QString> numberedListLabels(const std::vector<core::NuvloBlock>& blocks);

}  // namespace nuvlo::editor
