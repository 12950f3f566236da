/*
 * Looks up wire codes by type and types by code in the same EnumCases table, so both directions
 * agree.
 */
#include "NuvloCore/Document/BlockType.h"

namespace nuvlo::core::block {

using Cases = coding::EnumCases<BlockType>;

std::string_view rawValue(BlockType type) noexcept {
    for (const auto& [value, code] : Cases::cases) {
        if (value == type) return code;
    }
    // Empty when the table has no row for the value.
    return {};
}

std::optional<BlockType> blockTypeFromRawValue(std::string_view code) noexcept {
    return coding::enumFromRawValue<BlockType>(code);
}

}  // namespace nuvlo::core::block
