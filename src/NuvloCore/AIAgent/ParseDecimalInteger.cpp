/*
 * Checks the text's shape first, leaving from_chars to build the value and detect overflow.
 */
#include "NuvloCore/AIAgent/ParseDecimalInteger.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace nuvlo {

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    // from_chars reads a "-" itself but no "+"; one sign at most, then digits only.
    const bool hasSign = !text.empty() && (text.front() == '+' || text.front() == '-');
    const std::string_view digits = text.substr(hasSign ? 1 : 0);
    // Without this, "+-5" would lose its plus below and read as -5.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // text is non-empty here, since digits is. The minus stays because 9223372036854775808 fits
    // only when negative.
    const std::string_view number = text.front() == '+' ? digits : text;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc{} || end != number.data() + number.size()) return std::nullopt;
    return value;
}

}  // namespace nuvlo
