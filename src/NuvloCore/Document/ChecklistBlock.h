/*
 * Holds a checkbox item and pairs its members with wire keys in codingFields, the table through
 * which the coder reaches them. The text and the box state are kept apart, in elements and
 * userDefinedValue.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/BlockType.h"
#include "NuvloCore/Document/CheckboxBlockValue.h"

namespace nuvlo::core {
class Hasher;
// Only declared, which std::vector allows for a member; code that creates, copies or destroys a
// block must include NuvloElement.h.
class NuvloElement;
}  // namespace nuvlo::core
namespace nuvlo::core::block {

// A checkbox item; an absent value is an unchecked box that nobody touched.
struct ChecklistBlock {
    std::string id;
    // The default serves blocks made in code; type is also a wire field, so it is not fixed to
    // checkbox.
    BlockType type = BlockType::checkbox;
    std::int64_t indent = 0;
    std::vector<NuvloElement> elements;
    std::optional<CheckboxBlockValue> userDefinedValue;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        // Only userDefinedValue is listed as optional, to match its std::optional member.
        return std::tuple{required("id", &ChecklistBlock::id), required("type", &ChecklistBlock::type),
                          required("indent", &ChecklistBlock::indent), required("elements", &ChecklistBlock::elements),
                          optional("userDefinedValue", &ChecklistBlock::userDefinedValue)};
    }

    bool operator==(const ChecklistBlock&) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::ChecklistBlock);
