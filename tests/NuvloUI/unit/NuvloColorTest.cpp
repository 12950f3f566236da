#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NuvloUI/NuvloColor.h"

namespace {

using namespace nuvlo::ui;

TEST(ColorFromHex, Table) {
    struct Row {
        std::string text;
        RGBColor expected;
    };
    const std::vector<Row> rows{
        {"#EF4444", {239, 68, 68}},   {"EF4444", {239, 68, 68}},   {"#FFF", {255, 255, 255}},
        {"#0F8", {0, 255, 136}},      {"#80FF0000", {255, 0, 0}},  {"#12345", {0, 0, 0}},
        {"", {0, 0, 0}},              {"#", {0, 0, 0}},            {"GGGGGG", {0, 0, 0}},
        {"  #a3ca0d  ", {0xA3, 0xCA, 0x0D}}, {"A3CA0D", {0xA3, 0xCA, 0x0D}},
        {"#e80707", {0xE8, 0x07, 0x07}},
        {"0x12AB", {0, 0x12, 0xAB}},  // six characters; the prefix is skipped, the value is 0x12AB
        {"12G456", {0, 0, 0x12}},     // reading stops at the first non-digit
        {"(#abc)", {0xAA, 0xBB, 0xCC}},  // punctuation trimmed at both ends
        {"\xC3\xA9" "ABC", {0, 0, 0}},   // a letter stays: four characters
    };
    for (const auto& row : rows) EXPECT_EQ(colorFromHex(row.text), row.expected) << row.text;
}

TEST(NuvloColor, RawValues) {
    for (const NuvloColor color : kAllNuvloColors) EXPECT_EQ(nuvloColorFromRawValue(rawValue(color)), color);
    EXPECT_EQ(rawValue(NuvloColor::purple), "purple");
    EXPECT_EQ(nuvloColorFromRawValue("grey"), std::nullopt);
    EXPECT_EQ(nuvloColorFromRawValue("Red"), std::nullopt);
}

TEST(NuvloColor, PaletteColumnsAndFallback) {
    EXPECT_EQ(backgroundColor(NuvloColor::red, Appearance::dark), colorFromHex("#e80707"));
    EXPECT_EQ(backgroundColor(NuvloColor::red, Appearance::light), colorFromHex("#FEE2E2"));
    EXPECT_EQ(foregroundColor(NuvloColor::blue, Appearance::light), (RGBColor{0x60, 0xA5, 0xFA}));
    EXPECT_EQ(foregroundColor(NuvloColor::blue, Appearance::dark), (RGBColor{0x70, 0xA7, 0xEA}));
    EXPECT_EQ(foregroundColor("grey", Appearance::light), colorFromHex("#E5E7EB"));
    EXPECT_EQ(foregroundColor("grey", Appearance::dark), colorFromHex("#121212"));
    EXPECT_EQ(foregroundColor("green", Appearance::dark), colorFromHex("#3AAD64"));
    EXPECT_EQ(foregroundColor(NuvloColor::gray, Appearance::light), backgroundColor(NuvloColor::gray, Appearance::light));
}

}  // namespace
