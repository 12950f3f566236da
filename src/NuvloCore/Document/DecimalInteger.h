#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nuvlo::core {

// A signed 64-bit integer from decimal text: an optional leading "+" or "-", then ASCII digits
// only (leading zeros allowed). Nothing for empty text, any other character, a sign alone, or
// a value outside the signed 64-bit range.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text) noexcept;

}  // namespace nuvlo::core