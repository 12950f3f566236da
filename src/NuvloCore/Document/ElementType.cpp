/*
 * Turns element types into wire codes by scanning the EnumCases table, and leaves the reverse
 * lookup to the shared enum helper.
 */
#include "NuvloCore/Document/ElementType.h"

namespace nuvlo::core::element {

using Cases = coding::EnumCases<ElementType>;

std::string_view rawValue(ElementType type) noexcept {
    for (const auto& [value, code] : Cases::cases) {
        if (value == type) return code;
    }
    // Reached only for a value that has no pair in the table; the caller gets an empty view.
    return {};
}

std::optional<ElementType> elementTypeFromRawValue(std::string_view code) noexcept {
    return coding::enumFromRawValue<ElementType>(code);
}

}  // namespace nuvlo::core::element
