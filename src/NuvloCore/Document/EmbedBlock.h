/*
 * Holds a block that embeds a web page and pairs its members with wire keys in codingFields. It
 * has no child elements: the page's address and height both sit in userDefinedValue.
 */
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/BlockType.h"
#include "NuvloCore/Document/EmbedBlockValue.h"

namespace nuvlo::core {
class Hasher;
}  // namespace nuvlo::core
namespace nuvlo::core::block {

// An embedded web page.
struct EmbedBlock {
    std::string id;
    BlockType type = BlockType::embed;
    std::int64_t indent = 0;
    // The value itself is required, but the height inside it may be empty, so code that reads it
    // must handle that case.
    EmbedBlockValue userDefinedValue;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &EmbedBlock::id), required("type", &EmbedBlock::type),
                          required("indent", &EmbedBlock::indent),
                          required("userDefinedValue", &EmbedBlock::userDefinedValue)};
    }

    bool operator==(const EmbedBlock&) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::EmbedBlock);
