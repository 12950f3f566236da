#include "NuvloUI/NuvloColor.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <stdexcept>

#include "OrvaneEssentials/TextHelpers.h"

namespace nuvlo::ui {

namespace {

struct PaletteEntry {
    NuvloColor color;
    std::string_view name;
    NuvloColorHexes hexes;
};

constexpr PaletteEntry kPalette[] = {
    {NuvloColor::red, "red", {"#EF4444", "#DA5959", "#FEE2E2", "#e80707"}},
    {NuvloColor::green, "green", {"#22C55E", "#3AAD64", "#DCFCE7", "#12d956"}},
    {NuvloColor::yellow, "yellow", {"#FACC15", "#E2BE2D", "#FEFCE8", "#e8d40a"}},
    {NuvloColor::blue, "blue", {"#60A5FA", "#70A7EA", "#DBEAFE", "#0666e6"}},
    {NuvloColor::orange, "orange", {"#FB923C", "#E79450", "#FFEDD5", "#ea8500"}},
    {NuvloColor::pink, "pink", {"#EC4899", "#D75D99", "#FCE7F3", "#d61a86"}},
    {NuvloColor::purple, "purple", {"#A855F7", "#A769E3", "#F3E8FF", "#7400f3"}},
    {NuvloColor::gray, "gray", {"#E5E7EB", "#121212", "#E5E7EB", "#646e83"}},
};

const PaletteEntry& entryOf(NuvloColor color) {
    for (const auto& entry : kPalette) {
        if (entry.color == color) return entry;
    }
    throw std::invalid_argument("unknown palette colour");
}

// Unicode letters, marks and digits, as the trim of the colour text counts them.
bool isAlphanumeric(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

std::string_view trimmedToAlphanumerics(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c >= 0 && isAlphanumeric(c)) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, start, previous, c);
        if (c >= 0 && isAlphanumeric(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A hexadecimal number from the start, after an optional 0x; 0 without a leading digit. Too
// many digits saturate at the largest value rather than wrap.
std::uint64_t scanHex(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hexValue(text[2]) >= 0) {
        text.remove_prefix(2);
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = hexValue(c);
        if (digit < 0) break;
        if (value > (UINT64_MAX >> 4)) {
            value = UINT64_MAX;
        } else {
            value = (value << 4) | static_cast<std::uint64_t>(digit);
        }
    }
    return value;
}

RGBColor channels(std::uint64_t red, std::uint64_t green, std::uint64_t blue) {
    return {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(blue)};
}

}  // namespace

RGBColor colorFromHex(std::string_view text) {
    const std::string_view trimmed = trimmedToAlphanumerics(text);
    const std::uint64_t value = scanHex(trimmed);
    switch (orvane::essentials::characterCount(trimmed)) {
        case 3: return channels(((value >> 8) & 0xF) * 17, ((value >> 4) & 0xF) * 17, (value & 0xF) * 17);
        case 6: return channels((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
        case 8: return channels((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
        default: return {};
    }
}

std::string_view rawValue(NuvloColor color) { return entryOf(color).name; }

std::optional<NuvloColor> nuvloColorFromRawValue(std::string_view text) {
    for (const auto& entry : kPalette) {
        if (entry.name == text) return entry.color;
    }
    return std::nullopt;
}

const NuvloColorHexes& hexesOf(NuvloColor color) { return entryOf(color).hexes; }

RGBColor foregroundColor(NuvloColor color, Appearance appearance) {
    const auto& hexes = hexesOf(color);
    return colorFromHex(appearance == Appearance::light ? hexes.foregroundLight : hexes.foregroundDark);
}

RGBColor backgroundColor(NuvloColor color, Appearance appearance) {
    const auto& hexes = hexesOf(color);
    return colorFromHex(appearance == Appearance::light ? hexes.backgroundLight : hexes.backgroundDark);
}

RGBColor foregroundColor(std::string_view name, Appearance appearance) {
    return foregroundColor(nuvloColorFromRawValue(name).value_or(NuvloColor::gray), appearance);
}

}  // namespace nuvlo::ui
