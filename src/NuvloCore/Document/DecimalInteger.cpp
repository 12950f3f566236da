/*
 * Parses signed decimal text one digit at a time and gives up at the first bad character or
 * overflow, so no partial value is returned.
 */
#include "NuvloCore/Document/DecimalInteger.h"

namespace nuvlo::core {

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) noexcept {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
        if (text.empty()) return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Negative values accumulate downwards so that the smallest integer is reachable.
        if (__builtin_mul_overflow(value, 10, &value)) return std::nullopt;
        // For "-42" the value goes 0, -4, -40, -42. For "-9223372036854775808" it reaches
        // -9223372036854775800 and then takes off 8, landing exactly on the minimum.
        if (negative ? __builtin_sub_overflow(value, digit, &value) : __builtin_add_overflow(value, digit, &value)) {
            return std::nullopt;
        }
    }
    return value;
}

}  // namespace nuvlo::core
