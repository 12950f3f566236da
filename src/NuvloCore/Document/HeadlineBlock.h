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

// A heading; `type` holds its level ("h1" to "h6").
struct HeadlineBlock {
    std::string id;
    BlockType type = BlockType::h1;
    std::int64_t indent = 0;
    std::vector<NuvloElement> elements;

    // A heading of one plain text element (with a fresh id) holding `text`.
    static HeadlineBlock withText(std::string id, BlockType type, std::int64_t indent, std::string text);

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &HeadlineBlock::id), required("type", &HeadlineBlock::type),
                          required("indent", &HeadlineBlock::indent), required("elements", &HeadlineBlock::elements)};
    }

    bool operator==(const HeadlineBlock&) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::HeadlineBlock);
