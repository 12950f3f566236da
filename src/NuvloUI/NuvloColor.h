#pragma once

// The palette of tag colours and the conversion of hexadecimal colour text, as plain sRGB values
// (Qt/QtColor.h turns them into QColor).

#include <cstdint>
#include <optional>
#include <string_view>

namespace nuvlo::ui {

// An opaque sRGB colour, 0-255 per channel.
struct RGBColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

enum class Appearance { light, dark };

// "#EF4444", "EF4444", "#FFF", "80FF0000" (the first two of eight digits are ignored). Characters
// that are not letters or digits are trimmed from both ends; any length but 3, 6 or 8 gives
// black, and so does text without a leading hexadecimal digit.
RGBColor colorFromHex(std::string_view text);

enum class NuvloColor { red, green, yellow, blue, orange, pink, purple, gray };

inline constexpr NuvloColor kAllNuvloColors[] = {NuvloColor::red,    NuvloColor::green, NuvloColor::yellow,
                                                 NuvloColor::blue,   NuvloColor::orange, NuvloColor::pink,
                                                 NuvloColor::purple, NuvloColor::gray};

// The case name: "red", ...
std::string_view rawValue(NuvloColor color);
// Exactly a case name, else nothing ("grey" is nothing).
std::optional<NuvloColor> nuvloColorFromRawValue(std::string_view text);

RGBColor foregroundColor(NuvloColor color, Appearance appearance);
RGBColor backgroundColor(NuvloColor color, Appearance appearance);
// The foreground of the case named `name`; gray's for any other text.
RGBColor foregroundColor(std::string_view name, Appearance appearance);

// The hexadecimal texts of the palette, as the design lists them.
struct NuvloColorHexes {
    std::string_view foregroundLight;
    std::string_view foregroundDark;
    std::string_view backgroundLight;
    std::string_view backgroundDark;
};
const NuvloColorHexes& hexesOf(NuvloColor color);

}  // namespace nuvlo::ui
