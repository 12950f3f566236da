#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nuvlo {

// A base-10 integer: one optional leading "+" or "-", then one or more ASCII digits and nothing
// else (no spaces, no decimal point, no exponent). Nothing when the text does not read or the
// value does not fit in a signed 64-bit integer.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

}  // namespace nuvlo
