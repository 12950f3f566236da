/*
 * Models a paragraph as a record owning its inline runs by value, in reading order.
 */
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/BlockType.h"

namespace nuvlo::core {
class Hasher;
class NuvloElement;
}  // namespace nuvlo::core
namespace nuvlo::core::block {

// A rich-text paragraph ("rich_texts").
struct TextBlock {
    std::string id;
    BlockType type = BlockType::richText;
    std::int64_t indent = 0;
    // The vector may be a member while NuvloElement is incomplete, but the full type is needed
    // before any vector member is used.
    std::vector<NuvloElement> elements;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &TextBlock::id), required("type", &TextBlock::type),
                          required("indent", &TextBlock::indent), required("elements", &TextBlock::elements)};
    }

    bool operator==(const TextBlock&) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::TextBlock);
