/*
 * Turns a byte count into a short decimal-unit text. byteCountText walks the unit table upwards,
 * rounding the count in each allowed unit until the number drops below 1000, and numberText then
 * formats the winner. The sizeText overloads only pass on a length.
 */
#include "OrvaneEssentials/ByteCountText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace orvane::essentials {

namespace {

struct Unit {
    ByteCountUnits bit;
    std::string_view name;
    int fractionDigits;
};

// Must stay in ascending order without gaps: the loop in byteCountText multiplies its divisor by
// 1000 per entry, and the zero case takes the first allowed entry as the smallest.
constexpr std::array kUnits{
    Unit{ByteCountUnits::bytes, "bytes", 0},   Unit{ByteCountUnits::kilobytes, "KB", 0},
    Unit{ByteCountUnits::megabytes, "MB", 1},  Unit{ByteCountUnits::gigabytes, "GB", 2},
    Unit{ByteCountUnits::terabytes, "TB", 2},  Unit{ByteCountUnits::petabytes, "PB", 2},
};

bool allows(ByteCountUnits allowed, ByteCountUnits unit) {
    return (static_cast<unsigned>(allowed) & static_cast<unsigned>(unit)) != 0;
}

double rounded(double value, int fractionDigits) {
    const double scale = std::pow(10.0, fractionDigits);
    return std::round(value * scale) / scale;
}

// "1,234.5": grouped whole part, at most `fractionDigits` decimals, trailing zeros dropped.
std::string numberText(double value, int fractionDigits) {
    std::array<char, 64> buffer{};
    // to_chars ignores the locale, so the decimal mark found below is a point everywhere.
    const auto end =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, fractionDigits).ptr;
    std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    std::string_view fraction;
    if (const auto point = text.find('.'); point != std::string_view::npos) {
        fraction = text.substr(point);
        text = text.substr(0, point);
        while (fraction.size() > 1 && fraction.back() == '0') fraction.remove_suffix(1);
        if (fraction == ".") fraction = {};
    }
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: in "1234" that is at i = 1,
        // giving "1,234".
        if (i > 0 && (text.size() - i) % 3 == 0) result += ',';
        result += text[i];
    }
    result += fraction;
    return result;
}

}  // namespace

std::string byteCountText(std::uint64_t count, ByteCountUnits allowed) {
    // Guarantees at least one known unit, so the loop below leaves chosen non-null.
    if ((static_cast<unsigned>(allowed) & static_cast<unsigned>(ByteCountUnits::all)) == 0) allowed = ByteCountUnits::all;
    if (count == 0) {
        if (allows(allowed, ByteCountUnits::kilobytes)) return "Zero KB";
        for (const Unit& unit : kUnits) {
            if (allows(allowed, unit.bit)) return "Zero " + std::string(unit.name);
        }
    }
    const Unit* chosen = nullptr;
    double value = 0;
    double divisor = 1;
    for (const Unit& unit : kUnits) {
        if (allows(allowed, unit.bit)) {
            chosen = &unit;
            value = rounded(static_cast<double>(count) / divisor, unit.fractionDigits);
            // Tests the rounded value: 999,950 bytes round to 1000 KB, so the loop moves on and
            // gives "1 MB". If no unit gets below 1000, the last allowed one stands.
            if (value < 1000) break;
        }
        // Grows for disallowed units too, keeping the divisor in step with the table.
        divisor *= 1000;
    }
    if (chosen->bit == ByteCountUnits::bytes && count == 1) return "1 byte";
    return numberText(value, chosen->fractionDigits) + " " + std::string(chosen->name);
}

std::string sizeText(std::span<const std::uint8_t> data, ByteCountUnits allowed) {
    return byteCountText(data.size(), allowed);
}

std::string sizeText(std::string_view data, ByteCountUnits allowed) { return byteCountText(data.size(), allowed); }

}  // namespace orvane::essentials
