#include <gtest/gtest.h>

#include <string>

#include "OrvaneEssentials/UTF8.h"

namespace {

using namespace orvane::essentials;

TEST(UTF8, Validity) {
    struct Row {
        std::string bytes;
        bool valid;
    };
    const Row rows[] = {
        {"", true},
        {"plain", true},
        {"caf\xC3\xA9", true},
        {"\xE2\x82\xAC", true},           // euro sign
        {"\xF0\x9F\x98\x80", true},       // beyond U+FFFF
        {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF, the last code point
        {std::string("a\0b", 3), true},  // NUL is a character
        {"\x80", false},                  // continuation byte without a lead
        {"caf\xC3", false},               // truncated at the end
        {"\xC3(", false},                 // lead followed by no continuation
        {"\xC0\xAF", false},              // overlong '/'
        {"\xE0\x80\xAF", false},          // overlong in three bytes
        {"\xED\xA0\x80", false},          // surrogate
        {"\xF4\x90\x80\x80", false},      // beyond U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},  // five-byte form
        {"\xFF", false},
    };
    for (const auto& row : rows) EXPECT_EQ(isValidUTF8(row.bytes), row.valid) << testing::PrintToString(row.bytes);
}

TEST(UTF8, UTF16LengthCountsSurrogatePairsTwice) {
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("caf\xC3\xA9"), 4u);
    EXPECT_EQ(utf16Length("\xE2\x82\xAC"), 1u);
    EXPECT_EQ(utf16Length("a\xF0\x9F\x98\x80"), 3u);
    // A keycap sequence is one character but three code points and three code units.
    EXPECT_EQ(utf16Length("1\xEF\xB8\x8F\xE2\x83\xA3"), 3u);
}

}  // namespace
