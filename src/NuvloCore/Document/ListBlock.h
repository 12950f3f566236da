#pragma once

#include <cstdint>
#include <optional>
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

// A bulleted ("list") or numbered ("number_list") list item. `userDeinfedValue` is the marker
// text a numbered item shows in place of its number; the wire key carries that spelling too.
struct ListBlock {
    std::string id;
    BlockType type = BlockType::list;
    std::optional<bool> isFirst;
    std::int64_t indent = 0;
    std::optional<std::string> userDeinfedValue;
    std::vector<NuvloElement> elements;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &ListBlock::id),
                          required("type", &ListBlock::type),
                          optional("isFirst", &ListBlock::isFirst),
                          required("indent", &ListBlock::indent),
                          optional("userDeinfedValue", &ListBlock::userDeinfedValue),
                          required("elements", &ListBlock::elements)};
    }

    bool operator==(const ListBlock&) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::ListBlock);
