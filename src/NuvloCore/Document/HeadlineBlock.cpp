/*
 * Builds headings from plain text and compares headings, both of which need NuvloElement complete.
 */
#include "NuvloCore/Document/HeadlineBlock.h"

#include "NuvloCore/Document/NuvloElement.h"

namespace nuvlo::core::block {

// The type is stored unchecked, so the caller must pass a heading level.
HeadlineBlock HeadlineBlock::withText(std::string id, BlockType type, std::int64_t indent, std::string text) {
    return HeadlineBlock{
        .id = std::move(id), .type = type, .indent = indent, .elements = makeTextElements(std::move(text))};
}

bool HeadlineBlock::operator==(const HeadlineBlock&) const = default;

}  // namespace nuvlo::core::block
