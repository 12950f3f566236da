/*
 * Checks how a code block's source is chosen, cut and coloured. The block tests work on plain
 * values: text is cut to a character limit with an out-flag, and a block's fields become the
 * source and an optional highlighter language. The highlighter tests then feed such a language in
 * and compare the colour at a position in the result with the colour the class gives for that kind
 * of token. An absent language is a normal input there, not an error.
 */
#include <gtest/gtest.h>

#include "../EditorTestSupport.h"
#include "NuvloEditor/CodeBlockView.h"
#include "NuvloEditor/CodeHighlighter.h"

namespace {

using namespace nuvlo::editor;
using namespace nuvlo::editor::testing;

QString repeated(const QString& piece, int count) {
    QString text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

TEST(CodeBlock, TheLimitCountsCharactersAsAReaderDoes) {
    // Three emoji joined by two zero-width joiners. In a QString that is 2+1+2+1+2 = 8 UTF-16
    // units, so 2048 of them are 16384 units and still have to fit the limit.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString accented = QString::fromUtf8("e\xCC\x81");  // e + combining acute
    struct Case {
        const char* name;
        QString text;
        QString shown;
        bool truncated;
    };
    // The expected lengths are written out, so changing kCodeCharacterLimit from 2048 means
    // changing this table too.
    const Case cases[] = {
        {"exactly the limit", repeated("a", 2048), repeated("a", 2048), false},
        {"one past the limit", repeated("a", 2049), repeated("a", 2048), true},
        {"emoji sequences count once each", repeated(family, 2048), repeated(family, 2048), false},
        {"and are never split", repeated(family, 2050), repeated(family, 2048), true},
        {"combining marks belong to their letter", repeated(accented, 2049), repeated(accented, 2048), true},
        {"crlf is one character", repeated("\r\n", 2049), repeated("\r\n", 2048), true},
        {"short", "int x;", "int x;", false},
    };
    for (const auto& c : cases) {
        // A fresh flag for each case keeps a true from one case out of the next.
        bool truncated = false;
        EXPECT_EQ(firstCharacters(c.text, kCodeCharacterLimit, &truncated), c.shown) << c.name;
        EXPECT_EQ(truncated, c.truncated) << c.name;
    }
}

TEST(CodeBlock, SourceIsTheFirstElementOnly) {
    NuvloBlock::CodeBlock split{.id = "C", .elements = {text("first();"), text("second();")}, .userDefinedValue = {"cpp"}};
    EXPECT_EQ(codeSource(split).text, "first();");
    // With no elements at all the source is empty text and does not count as cut.
    NuvloBlock::CodeBlock empty{.id = "E", .userDefinedValue = {"cpp"}};
    EXPECT_EQ(codeSource(empty).text, "");
    EXPECT_FALSE(codeSource(empty).truncated);
}

TEST(CodeBlock, PlainMeansNoLanguageExactly) {
    // Only the exact lower-case "plain" becomes nullopt. "Plain" passes through as given, and an
    // empty string stays an engaged optional holding "", which the highlighter then has to cope
    // with.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"plain", std::nullopt}, {"Plain", "Plain"}, {"", ""}, {"swift", "swift"}};
    for (const auto& [language, expected] : cases) {
        NuvloBlock::CodeBlock block{.id = "C", .userDefinedValue = {language}};
        EXPECT_EQ(highlighterLanguage(block), expected) << language;
    }
}

TEST(CodeHighlighter, TokensTakeTheThemeColoursAndTheTextStaysAsItWas) {
    CodeHighlighter highlighter;
    EXPECT_TRUE(highlighter.setTheme("paraiso-dark"));
    EXPECT_FALSE(highlighter.setTheme("solarized"));
    const QString source = "// greet\nint main() {\n    return puts(\"h\u00e9llo\");\n}";
    const auto result = highlighter.highlight(source, std::string("cpp"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, source);
    // Looks up the first occurrence, so a needle must not appear earlier in the source: "int" is
    // found at 9, just after the comment line, and "return" at 26.
    const auto colorAt = [&](const QString& needle) {
        return result->formatAt(static_cast<int>(result->text.indexOf(needle))).foreground().color();
    };
    EXPECT_EQ(colorAt("// greet"), CodeHighlighter::formatOf("comment").foreground().color());
    EXPECT_EQ(colorAt("int"), CodeHighlighter::formatOf("type").foreground().color());
    EXPECT_EQ(colorAt("return"), CodeHighlighter::formatOf("keyword").foreground().color());
    EXPECT_EQ(colorAt("\"h"), CodeHighlighter::formatOf("string").foreground().color());
    // Without this, the comparisons above would also hold if each kind of token simply had the
    // plain colour.
    EXPECT_NE(CodeHighlighter::formatOf("keyword").foreground().color(), CodeHighlighter::plainColor());
}

TEST(CodeHighlighter, WithoutAKnownLanguageEverythingIsPlain) {
    CodeHighlighter highlighter;
    // No language, an unknown name and an empty name all give a result with the text intact, not a
    // failure.
    for (const std::optional<std::string>& language : {std::optional<std::string>(), std::optional<std::string>("no-such-language"),
                                                      std::optional<std::string>("")}) {
        const auto result = highlighter.highlight("return 1;", language);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->text, "return 1;");
        EXPECT_EQ(result->formatAt(0).foreground().color(), CodeHighlighter::plainColor());
    }
    // Names are looked up as given first, then in lower case.
    EXPECT_FALSE(CodeHighlighter::languageFile("JavaScript").empty());
    EXPECT_TRUE(CodeHighlighter::languageFile("no-such-language").empty());
}

}  // namespace
