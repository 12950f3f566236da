#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NuvloCore/Document/AttributedText.h"

namespace {

using namespace nuvlo::core;

const TextAttributes kBold{.font = TextFont{13, true}};
const TextAttributes kLink{.link = "https://example.com"};

TEST(AttributedText, FullRangeCountsUTF16CodeUnits) {
    EXPECT_EQ(AttributedText().fullRange(), (TextRange{0, 0}));
    AttributedText text("caf\xC3\xA9 ");  // é is one unit, two bytes
    text.append("\xF0\x9F\x98\x80", kBold);  // beyond U+FFFF: a surrogate pair
    EXPECT_EQ(text.fullRange(), (TextRange{0, 7}));
}

TEST(AttributedText, SplitKeepsEmptyPiecesAndAttributes) {
    const auto strings = [](const std::vector<AttributedText>& pieces) {
        std::vector<std::string> texts;
        for (const auto& piece : pieces) texts.push_back(piece.string());
        return texts;
    };
    struct Row {
        std::string text;
        std::vector<std::string> pieces;
    };
    const Row rows[] = {
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",a", {"", "a"}},
        {"abc", {"abc"}},
        {"", {""}},
        {",", {"", ""}},
        // A comma with a combining accent is another character, not the separator.
        {"a,\xCC\x81,b", {"a,\xCC\x81", "b"}},
    };
    for (const auto& row : rows) EXPECT_EQ(strings(AttributedText(row.text).split(",")), row.pieces) << row.text;

    // Runs are cut where the separators fall, and each piece keeps the attributes of its part.
    AttributedText mixed("one\ntw", kBold);
    mixed.append("o\nth", kLink);
    mixed.append("ree", {});
    const auto pieces = mixed.split("\n");
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].runs(), (std::vector<TextRun>{{"one", kBold}}));
    EXPECT_EQ(pieces[1].runs(), (std::vector<TextRun>{{"tw", kBold}, {"o", kLink}}));
    EXPECT_EQ(pieces[2].runs(), (std::vector<TextRun>{{"th", kLink}, {"ree", {}}}));
    // A multi-byte separator.
    EXPECT_EQ(strings(AttributedText("x\xE2\x80\xA2y\xE2\x80\xA2").split("\xE2\x80\xA2")),
              (std::vector<std::string>{"x", "y", ""}));
}

}  // namespace
