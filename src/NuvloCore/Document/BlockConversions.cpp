/*
 * Converts lists of blocks to plain or attributed text and back, and walks the block tree.
 * Markdown takes no path of its own: it is read into attributed text, whose runs then become
 * blocks. On the way out a block's kind is put into the presentation intent of its runs; on the
 * way back the innermost component of each run picks the block to create. The two directions are
 * not mirror images, since only headings and paragraphs are given an intent. Blocks and elements
 * made here get new ids.
 */
#include "NuvloCore/Document/BlockConversions.h"

#include "NuvloCore/Document/MarkdownReader.h"
#include "NuvloCore/Identifier.h"

namespace nuvlo::core {

namespace {

using block::BlockType;
using Kind = PresentationIntentComponent::Kind;

// The name an image read back from attributed text is given.
constexpr std::string_view kReadBackImageName = "caputre";
// The identity of a run that continues the block before it.
constexpr std::int64_t kContinuationIdentity = -1;
// The identity every paragraph gets on the way to attributed text.
constexpr std::int64_t kParagraphIdentity = 100;

std::optional<PresentationIntent> presentationIntentOf(BlockType type) {
    switch (type) {
        case BlockType::h1:
        case BlockType::h2:
        case BlockType::h3:
        case BlockType::h4:
        case BlockType::h5:
        case BlockType::h6: {
            // Relies on h1 to h6 being adjacent and ascending in BlockType: h3 gives 2 - 0 + 1 =
            // 3.
            const auto level = static_cast<std::int64_t>(type) - static_cast<std::int64_t>(BlockType::h1) + 1;
            return PresentationIntent::single({.kind = Kind::header, .identity = level, .headerLevel = level});
        }
        case BlockType::richText:
            return PresentationIntent::single({.kind = Kind::paragraph, .identity = kParagraphIdentity});
        // Text of these types has no intent, so blocksFromAttributedText() skips it.
        default: return std::nullopt;
    }
}

TextAttributes attributesOf(element::ElementType type, double fontSize) {
    switch (type) {
        // Italic is marked by the intent alone and carries no font, so fontSize has no effect on
        // it.
        case element::ElementType::italic: return TextAttributes{.inlinePresentationIntent = kEmphasized};
        case element::ElementType::bold: return TextAttributes{.font = TextFont{fontSize, true}};
        default: return TextAttributes{.font = TextFont{fontSize, false}};
    }
}

// Headings and paragraphs start out with this list; blocksFromAttributedText() adds the run's text
// behind it and does not replace it.
std::vector<NuvloElement> oneEmptyTextElement() { return makeTextElements({}); }

// An image run becomes a gallery with a single image, not an image block. The block, its element
// and the image each get an id of their own.
NuvloBlock galleryOf(const std::string& imageURL) {
    NuvloElement::ImageData image{.id = makeUUIDString(),
                                  .url = imageURL,
                                  .name = std::string(kReadBackImageName),
                                  .uploaded = false,
                                  .uploadFailed = false};
    return NuvloBlock::GalleryBlock{
        .id = makeUUIDString(),
        .indent = 0,
        .elements = {NuvloElement::ImageElement{.id = makeUUIDString(), .value = std::move(image)}}};
}

NuvloBlock listOf(BlockType type) { return NuvloBlock::ListBlock{.id = makeUUIDString(), .type = type, .indent = 0}; }

NuvloBlock blockFor(const PresentationIntentComponent& component) {
    switch (component.kind) {
        case Kind::header: {
            // Without this check a level of 7 would be cast to 0 + 7 - 1 = 6, which is
            // BlockType::code. Levels outside 1 to 6 become h2 instead.
            const bool known = component.headerLevel >= 1 && component.headerLevel <= 6;
            const auto type =
                known ? static_cast<BlockType>(static_cast<std::int64_t>(BlockType::h1) + component.headerLevel - 1)
                      : BlockType::h2;
            return NuvloBlock::HeadlineBlock{
                .id = makeUUIDString(), .type = type, .indent = 0, .elements = oneEmptyTextElement()};
        }
        case Kind::paragraph:
            return NuvloBlock::TextBlock{.id = makeUUIDString(), .indent = 0, .elements = oneEmptyTextElement()};
        // Only the innermost component is seen here, so a list item gives a plain list whatever
        // list encloses it.
        case Kind::listItem:
        case Kind::unorderedList: return listOf(BlockType::list);
        case Kind::orderedList: return listOf(BlockType::numberedList);
        case Kind::codeBlock:
            return NuvloBlock::CodeBlock{
                .id = makeUUIDString(),
                .indent = 0,
                .userDefinedValue = {.language = component.languageHint.value_or("plaintext")}};
        case Kind::table: return NuvloBlock::TableBlock{.id = makeUUIDString(), .indent = 0, .userDefinedValue = {}};
        case Kind::blockQuote:
            return NuvloBlock::NestableBlock{.id = makeUUIDString(), .type = BlockType::quote, .indent = 0};
        case Kind::thematicBreak:
        case Kind::tableHeaderRow:
        case Kind::tableRow:
        case Kind::tableCell: break;
    }
    // Kinds that leave the switch by break become an empty text block.
    return NuvloBlock::emptyText();
}

bool walk(const std::vector<NuvloBlock>& blocks, const std::function<bool(const NuvloBlock&)>& visitor) {
    for (const auto& block : blocks) {
        if (!visitor(block)) return false;
        // The false from a nested walk is handed up through each level, so the outer loops stop
        // too and not just the innermost one.
        if (const auto* children = block.blocks(); children != nullptr && !walk(*children, visitor)) return false;
    }
    return true;
}

}  // namespace

std::string plainText(const std::vector<NuvloBlock>& blocks) {
    std::string text;
    // A flag is needed because text may still be empty after the first block: an empty line
    // followed by "a" must give "\na".
    bool first = true;
    for (const auto& block : blocks) {
        if (block.kind() == NuvloBlock::Case::unsupported) continue;
        if (!first) text += '\n';
        first = false;
        text += block.plainText();
    }
    return text;
}

std::vector<NuvloBlock> blocksFromPlainText(std::string_view text) {
    std::vector<NuvloBlock> blocks;
    std::size_t start = 0;
    // The body runs at least once, so empty text gives one empty paragraph, and "a\n" gives two,
    // "a" and an empty one.
    while (true) {
        const auto end = text.find('\n', start);
        // After a final line feed start equals the size of the text, which substr() accepts,
        // giving an empty line. A carriage return before the line feed stays in the line.
        const auto line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        blocks.emplace_back(NuvloBlock::TextBlock{
            .id = makeUUIDString(), .indent = 0, .elements = makeTextElements(std::string(line))});
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return blocks;
}

AttributedText attributedTextFromBlocks(const std::vector<NuvloBlock>& allBlocks, double fontSize) {
    // Unsupported blocks are taken out beforehand so that the test for the last block counts only
    // those that are written; otherwise one at the end would leave a trailing line feed. The
    // pointers refer into allBlocks, which must not change meanwhile.
    std::vector<const NuvloBlock*> blocks;
    for (const auto& block : allBlocks) {
        if (block.kind() != NuvloBlock::Case::unsupported) blocks.push_back(&block);
    }
    AttributedText result;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        AttributedText piece;
        if (const auto* elements = blocks[i]->elements()) {
            for (const auto& element : *elements) {
                if (const auto type = element.type()) piece.append(element.text(), attributesOf(*type, fontSize));
            }
        }
        // The type is read without a test, so every block that passes the filter above must have
        // one.
        piece.setPresentationIntent(presentationIntentOf(*blocks[i]->type()));
        // Appended after the intent is set, so that the line feed stays without attributes. It
        // also keeps neighbouring paragraphs apart: they share identity 100, and append() would
        // join runs with the same attributes.
        if (i + 1 < blocks.size()) piece.append("\n", {});
        result.append(piece);
    }
    return result;
}

std::vector<NuvloBlock> blocksFromAttributedText(const AttributedText& text) {
    std::vector<NuvloBlock> blocks;
    for (const auto& run : text.runs()) {
        const auto& intent = run.attributes.presentationIntent;
        if (!intent || intent->components.empty()) continue;
        const auto& component = intent->components.front();

        std::optional<NuvloBlock> block;
        // Tested before the identity, so a run with an image starts a new gallery even if it is
        // marked as a continuation.
        if (run.attributes.imageURL) {
            block = galleryOf(*run.attributes.imageURL);
        } else if (component.identity == kContinuationIdentity && !blocks.empty()) {
            // The last block is taken out, extended and pushed back below. Equal identities alone
            // do not join runs: two runs with identity 5 give two blocks. A continuation with no
            // block before it starts a new one.
            block = std::move(blocks.back());
            blocks.pop_back();
        } else {
            block = blockFor(component);
        }
        // Where elements() gives null, the text of the run is not kept.
        if (auto* elements = block->elements()) elements->emplace_back(NuvloElement::TextElement::make(run.text));
        blocks.push_back(std::move(*block));
    }
    return blocks;
}

std::vector<NuvloBlock> blocksFromMarkdown(std::string_view markdown) {
    return blocksFromAttributedText(attributedTextFromMarkdown(markdown));
}

void walkBlocks(const std::vector<NuvloBlock>& blocks, const std::function<bool(const NuvloBlock&)>& visitor) {
    // The result, which tells whether the walk reached the end, is not passed on to the caller.
    walk(blocks, visitor);
}

}  // namespace nuvlo::core
