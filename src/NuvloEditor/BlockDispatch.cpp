#include "NuvloEditor/BlockDispatch.h"

#include <QApplication>

#include <map>

#include "NuvloCore/Document/NuvloBlock.h"

namespace nuvlo::editor {

using core::NuvloBlock;
using BlockType = NuvloBlock::BlockType;

BlockViewKind blockViewKind(const NuvloBlock& block) {
    const auto type = block.type();
    switch (block.kind()) {
    case NuvloBlock::Case::list:
        if (type == BlockType::list) return BlockViewKind::bulletRow;
        if (type == BlockType::numberedList) return BlockViewKind::numberedRow;
        return BlockViewKind::content;
    case NuvloBlock::Case::checkbox: return BlockViewKind::checkboxRow;
    case NuvloBlock::Case::code: return BlockViewKind::code;
    case NuvloBlock::Case::divider: return BlockViewKind::divider;
    case NuvloBlock::Case::gallery: return BlockViewKind::gallery;
    case NuvloBlock::Case::embed: return BlockViewKind::embed;
    case NuvloBlock::Case::webBookmark: return BlockViewKind::webBookmark;
    case NuvloBlock::Case::file: return BlockViewKind::file;
    case NuvloBlock::Case::nestable:
        return type == BlockType::quote ? BlockViewKind::quote : BlockViewKind::content;
    case NuvloBlock::Case::task: return BlockViewKind::todos;
    case NuvloBlock::Case::vote: return BlockViewKind::vote;
    case NuvloBlock::Case::progress: return BlockViewKind::progressText;
    case NuvloBlock::Case::table: return BlockViewKind::tableText;
    case NuvloBlock::Case::text:
    case NuvloBlock::Case::headline:
    case NuvloBlock::Case::image:
    case NuvloBlock::Case::reference:
    case NuvloBlock::Case::unsupported: return BlockViewKind::content;
    }
    return BlockViewKind::content;
}

qreal pixelSize(TextStyle style) {
    switch (style) {
    case TextStyle::body: return 13;
    case TextStyle::title3: return 15;
    }
    return 13;
}

std::optional<BlockFont> contentFont(const NuvloBlock& block, qreal base) {
    switch (block.kind()) {
    case NuvloBlock::Case::text: return BlockFont{base, QFont::Normal};
    case NuvloBlock::Case::headline:
        switch (block.type().value_or(BlockType::richText)) {
        case BlockType::h1: return BlockFont{2 * base, QFont::Bold};
        case BlockType::h2: return BlockFont{1.75 * base, QFont::Bold};
        case BlockType::h3: return BlockFont{1.5 * base, QFont::DemiBold};
        case BlockType::h4: return BlockFont{1.375 * base, QFont::DemiBold};
        case BlockType::h5: return BlockFont{1.25 * base, QFont::Medium};
        case BlockType::h6: return BlockFont{1.125 * base, QFont::Medium};
        default: return std::nullopt;
        }
    // Rows set the font of their own content; these are the fonts of that content.
    case NuvloBlock::Case::list:
        if (block.type() == BlockType::list || block.type() == BlockType::numberedList) {
            return BlockFont{base, QFont::Normal};
        }
        return std::nullopt;
    case NuvloBlock::Case::checkbox: return BlockFont{pixelSize(TextStyle::body), QFont::Normal};
    case NuvloBlock::Case::image:
    case NuvloBlock::Case::reference: return BlockFont{pixelSize(TextStyle::title3), QFont::Normal};
    case NuvloBlock::Case::nestable:
        return block.type() == BlockType::quote ? std::nullopt
                                                : std::optional(BlockFont{pixelSize(TextStyle::body), QFont::Normal});
    default: return std::nullopt;
    }
}

QFont makeFont(const BlockFont& font) {
    QFont result = QApplication::font();
    result.setPixelSize(std::max(1, qRound(font.pixelSize)));
    result.setWeight(font.weight);
    return result;
}

std::vector<QString> numberedListLabels(const std::vector<NuvloBlock>& blocks) {
    std::vector<QString> labels(blocks.size());
    std::map<std::int64_t, int> counters;  // by indent, within the current run
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        const auto* item = blocks[index].as<NuvloBlock::ListBlock>();
        if (!item || item->type != BlockType::numberedList) {
            counters.clear();
            continue;
        }
        counters.erase(counters.upper_bound(item->indent), counters.end());
        const int number = ++counters[item->indent];
        labels[index] = item->userDeinfedValue ? QString::fromStdString(*item->userDeinfedValue)
                                               : QString::number(number) + QLatin1Char('.');
    }
    return labels;
}

}  // namespace nuvlo::editor
