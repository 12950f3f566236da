/*
 * Checks the text helpers through tables and single calls, each comparing a returned value with a
 * literal. The helpers share no state here, so the tests can run in any order. Input is written as
 * raw UTF-8 bytes, which makes the difference between bytes, scalars and visible characters
 * explicit. Failing input is split into two kinds: some calls throw, others return an empty
 * optional or false.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "OrvaneEssentials/DataKind.h"
#include "OrvaneEssentials/Emoji.h"
#include "OrvaneEssentials/TextHelpers.h"

namespace {

using namespace orvane::essentials;

TEST(DataKind, FirstByteDecides) {
    struct Row {
        std::string data;
        std::string_view mime;
        std::string_view extension;
    };
    // The last binary row passes its length because a std::string built from a bare literal stops
    // at the first NUL and would be empty. A zero first byte and empty data both fall back to the
    // octet-stream type.
    const std::vector<Row> rows{
        {"\x89PNG", "image/png", "png"},          {"\xFF\xD8\xFF", "image/jpeg", "jpeg"},
        {"GIF89a", "image/gif", "gif"},           {"II*\0", "image/tiff", "tiff"},
        {"MM\0*", "image/tiff", "tiff"},          {"%PDF-1.7", "application/pdf", "pdf"},
        {"\xD0\xCF\x11\xE0", "application/vnd", "vnd"}, {"F", "text/plain", "txt"},
        {"Fwhatever follows", "text/plain", "txt"}, {std::string("\0\x89", 2), "application/octet-stream", "uknown"},
        {"", "application/octet-stream", "uknown"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(mimeType(row.data), row.mime) << row.data;
        EXPECT_EQ(fileExtension(row.data), row.extension) << row.data;
    }
}

TEST(Emoji, SimpleAndCombined) {
    struct Row {
        const char* character;
        bool simple;
        bool combined;
    };
    // The toned thumbs up satisfies both checks, while the keycap satisfies only the combined one
    // because its first scalar is the digit.
    const std::vector<Row> rows{
        {"1", false, false},                    // digits have the property but lie below U+238C
        {"1\xEF\xB8\x8F\xE2\x83\xA3", false, true},  // keycap 1: three scalars
        {"\xC2\xA9", false, false},             // (c) alone
        {"\xF0\x9F\x98\x80", true, false},      // U+1F600
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", true, true},  // thumbs up with a skin tone
        {"a", false, false},
        {"e\xCC\x81", false, false},            // e + combining acute: two scalars, no emoji
        {"", false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(isSimpleEmoji(row.character), row.simple) << row.character;
        EXPECT_EQ(isCombinedIntoEmoji(row.character), row.combined) << row.character;
        EXPECT_EQ(isEmoji(row.character), row.simple || row.combined) << row.character;
    }
}

TEST(TextHelpers, CharactersByOffsetCountGraphemes) {
    // The literal is split before "b" because b is a hex digit and would be read as part of the
    // \xBD escape.
    const std::string text = "a\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "b\xC3\xA9";  // a, thumbs up + tone, b, é
    EXPECT_EQ(characterCount(text), 4u);
    EXPECT_EQ(characterAt(text, 1), "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    EXPECT_EQ(characterAt(text, 3), "\xC3\xA9");
    EXPECT_THROW(characterAt(text, 4), std::out_of_range);
    // Offsets count graphemes: a is 0, the toned thumb 1, b 2 and é 3, so the half-open 1 to 3
    // takes the thumb and b.
    EXPECT_EQ(substring(text, CharacterRange::halfOpen(1, 3)), "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "b");
    EXPECT_EQ(substring(text, CharacterRange::closed(2, 3)), "b\xC3\xA9");
    EXPECT_EQ(substring(text, CharacterRange::from(2)), "b\xC3\xA9");
    EXPECT_EQ(substring(text, CharacterRange::through(0)), "a");
    EXPECT_EQ(substring(text, CharacterRange::upTo(0)), "");
    // A range may start at the end, offset 4, and is then empty, although characterAt throws for
    // that same offset.
    EXPECT_EQ(substring(text, CharacterRange::from(4)), "");
    EXPECT_THROW(substring(text, CharacterRange::closed(2, 4)), std::out_of_range);
    EXPECT_THROW(substring(text, CharacterRange::halfOpen(3, 2)), std::out_of_range);
    EXPECT_EQ(characterCount(""), 0u);
}

TEST(TextHelpers, SnakeCased) {
    const std::vector<std::pair<std::string, std::string>> rows{
        {"userID2Name", "user_id_2_name"}, {"URLValue", "url_value"}, {"lastWorkspaceID", "last_workspace_id"},
        {"already_snake", "already_snake"}, {"", ""},                  {"HTTP2", "http_2"},
    };
    for (const auto& [input, expected] : rows) EXPECT_EQ(snakeCased(input), expected) << input;
}

TEST(TextHelpers, MatchesUsesRegularExpressionsAndRefusesBrokenOnes) {
    EXPECT_TRUE(matches("capture-2024.png", "\\d{4}\\.png$"));
    EXPECT_FALSE(matches("capture.png", "^\\d"));
    EXPECT_FALSE(matches("anything", "(unclosed"));
    // Each é is two bytes, so the pattern must see decoded letters for \p{L} to cover the whole
    // string.
    EXPECT_TRUE(matches("\xC3\xA9t\xC3\xA9", "^\\p{L}+$"));
}

TEST(TextHelpers, BearerHeaderValue) {
    EXPECT_EQ(bearerHeaderValue(std::nullopt), std::nullopt);
    EXPECT_EQ(bearerHeaderValue("abc"), "Bearer abc");
}

TEST(TextHelpers, IntValueTruncatesTowardZero) {
    EXPECT_EQ(intValue(std::nullopt), std::nullopt);
    EXPECT_EQ(intValue(2.9), 2);
    EXPECT_EQ(intValue(-2.9), -2);
    EXPECT_EQ(intValue(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    // The largest 64-bit integer is about 9.22e18, so 1e19 has no result, while exactly -2^63 on
    // the next line still fits.
    EXPECT_EQ(intValue(1e19), std::nullopt);
    EXPECT_EQ(intValue(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
}

}  // namespace
