/*
 * Models a link preview block as a record whose target page sits in a separate value type with its
 * own coding.
 */
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/BlockType.h"
#include "NuvloCore/Document/WebBookmarkBlockValue.h"

namespace nuvlo::core {
class Hasher;
}  // namespace nuvlo::core
namespace nuvlo::core::block {

// A link preview.
struct WebBookmarkBlock {
    std::string id;
    BlockType type = BlockType::webBookmark;
    std::int64_t indent = 0;
    // Holds an optional url, so a preview without a usable link is still a valid block.
    WebBookmarkBlockValue userDefinedValue;

    // Hasher reaches the value through this table and then calls its hashInto, since that type has
    // no field table.
    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &WebBookmarkBlock::id), required("type", &WebBookmarkBlock::type),
                          required("indent", &WebBookmarkBlock::indent),
                          required("userDefinedValue", &WebBookmarkBlock::userDefinedValue)};
    }

    bool operator==(const WebBookmarkBlock&) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::WebBookmarkBlock);
