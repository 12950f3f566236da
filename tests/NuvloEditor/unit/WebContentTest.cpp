/*
 * Checks the path from raw HTML to what an embed or a link preview needs. The tokenizer delivers
 * tokens one by one to a callback, and a helper flattens them into short strings so that whole
 * token lists can be compared. The page reader takes bytes and returns a title, a description and
 * an image address, with empty strings for what it did not find. The embed tests cover the height
 * calculation and the cutting of tweet markup.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "NuvloEditor/WebContent/EmbedLayout.h"
#include "NuvloEditor/WebContent/HTMLTokenizer.h"
#include "NuvloEditor/WebContent/WebPageFacts.h"

namespace nuvlo::editor {
namespace {

// The tokens of a text, written compactly: <name a="v"> for start tags, </name> for end tags,
// the text itself for text.
std::vector<std::string> tokens(std::string_view html) {
    std::vector<std::string> out;
    // The callback fills a local list by reference, so the list is complete only because the
    // tokens are delivered before tokenizeHTML returns.
    tokenizeHTML(html, [&](const HTMLToken& token) {
        switch (token.kind) {
        case HTMLToken::Kind::text: out.push_back(token.text); break;
        case HTMLToken::Kind::endTag: out.push_back("</" + token.name + ">"); break;
        case HTMLToken::Kind::startTag: {
            std::string tag = "<" + token.name;
            // The value is written even when it is empty, so a bare attribute such as disabled
            // appears as disabled="". Quotes inside a value are not escaped.
            for (const auto& [name, value] : token.attributes) tag += " " + name + "=\"" + value + "\"";
            out.push_back(tag + ">");
            break;
        }
        }
    });
    return out;
}

using Tokens = std::vector<std::string>;

TEST(HTMLTokenizerTest, tagsAttributesAndText) {
    struct Case {
        std::string html;
        Tokens expected;
    };
    // Tag and attribute names are lower-cased and values are kept as written, inner spaces
    // included. The slash of <br/> leaves no trace. Known entities are decoded even without their
    // semicolon, unknown ones stay as text, and &#0; becomes U+FFFD. A < that is not followed by a
    // letter, as in "1 < 2 <3", is text, but </> and </ p> vanish.
    const Case cases[] = {
        {"<p>Hi</p>", {"<p>", "Hi", "</p>"}},
        {"<META Property='og:title' CONTENT=\"A\">", {"<meta property=\"og:title\" content=\"A\">"}},
        {"<meta content=plain name=x>", {"<meta content=\"plain\" name=\"x\">"}},
        {"<meta a=1 a=2>", {"<meta a=\"1\">"}},  // the first of a repeated attribute
        {"<img src=\"x\"/><br/>", {"<img src=\"x\">", "<br>"}},
        {"<input disabled value = \" v \">", {"<input disabled=\"\" value=\" v \">"}},
        {"<meta content=\"Tom &amp; Jerry &#39;&#x41;&copy;\">", {"<meta content=\"Tom & Jerry 'A\xC2\xA9\">"}},
        {"a &lt; b &amp c &unknown; &#0;", {"a < b & c &unknown; \xEF\xBF\xBD"}},
        {"1 < 2 <3", {"1 < 2 <3"}},
        {"</>x</ p>", {"x"}},
        {"<meta content=\"unterminated", {}},  // a tag cut off at the end is dropped
    };
    for (const auto& [html, expected] : cases) EXPECT_EQ(tokens(html), expected) << html;
}

// A tag with 150,000 attributes (the size of a hostile page's one tag), every fifth a repeat of
// an earlier name: the first kMaxAttributes distinct names are kept, each with its first value;
// the rest are read over, and the tokens after the tag still come.
TEST(HTMLTokenizerTest, aTagWithVeryManyAttributesKeepsTheFirstOfEachNameUpToTheCap) {
    constexpr int kAttributes = 150'000;
    std::string html = "<meta property=\"og:title\"";
    for (int i = 0; i < kAttributes; ++i) {
        // In each group of five the last name repeats the first: i = 4 gives a0 again, now with
        // value 4. Since the value is i, a later value replacing the first one would show.
        const int name = i % 5 == 4 ? i - 4 : i;
        html += " a" + std::to_string(name) + "=" + std::to_string(i);
    }
    // This is a new name, but it comes after far more distinct names than the cap allows. The
    // title behind it shows that reading goes on after the tag.
    html += " content=\"Late\"><title>After</title>";
    std::vector<HTMLToken> seen;
    tokenizeHTML(html, [&](const HTMLToken& token) { seen.push_back(token); });
    // The meta tag, the title start tag, its text and the title end tag. It must stop the test on
    // failure, since fixed positions are read below.
    ASSERT_EQ(seen.size(), 4u);
    const HTMLToken& tag = seen[0];
    EXPECT_EQ(tag.attributes.size(), kMaxAttributes);
    // Slot 0 holds property, so the generated names fill the slots from 1 up to the cap.
    for (std::size_t i = 0; i + 1 < kMaxAttributes; ++i) {
        // property, then a0 a1 a2 a3 a5 a6 ... (a4 repeats a0, a9 repeats a5)
        const std::size_t n = i / 4 * 5 + i % 4;
        ASSERT_EQ(tag.attributes[i + 1].first, "a" + std::to_string(n)) << i;
        ASSERT_EQ(tag.attributes[i + 1].second, std::to_string(n)) << i;
    }
    // Attributes past the cap are dropped, not kept in place of earlier ones, so looking up
    // content finds nothing.
    EXPECT_EQ(tag.attribute("content"), nullptr);
    EXPECT_EQ(seen[2].text, "After");
}

TEST(HTMLTokenizerTest, commentsDoctypesAndBogusCommentsHoldNoTags) {
    struct Case {
        std::string html;
        Tokens expected;
    };
    // A comment ends at --> or --!>, and <!--> and <!---> are already complete, so the text after
    // them is shown. A bare -- inside does not end it. An unclosed comment swallows the rest of
    // the input, including the meta tag in it.
    const Case cases[] = {
        {"<!DOCTYPE html><p>", {"<p>"}},
        {"<!-- <meta property=\"og:title\" content=\"hidden\"> -->after", {"after"}},
        {"<!-->shown", {"shown"}},
        {"<!--->shown", {"shown"}},
        {"<!-- a -- b --!>shown", {"shown"}},
        {"<?xml version=\"1.0\"?><p>", {"<p>"}},
        {"<!-- never closed <meta content=\"x\">", {}},
    };
    for (const auto& [html, expected] : cases) EXPECT_EQ(tokens(html), expected) << html;
}

TEST(HTMLTokenizerTest, scriptStyleAndTitleAreText) {
    struct Case {
        std::string html;
        Tokens expected;
    };
    // Inside these elements only an end tag of the same name, in any letter case, ends the text.
    // </scriptx> is therefore content, while "</style >" with a space does close. Entities in a
    // title are decoded, but tags in it stay text. An unclosed script gives its remaining text and
    // no end tag.
    const Case cases[] = {
        {"<script>if (a<b) x = '<meta content=\"no\">';</script><p>",
         {"<script>", "if (a<b) x = '<meta content=\"no\">';", "</script>", "<p>"}},
        {"<style>p>a{}</style >", {"<style>", "p>a{}", "</style>"}},
        {"<SCRIPT>x</scriptx></Script>", {"<script>", "x</scriptx>", "</script>"}},
        {"<title>A &amp; <b>B</b></title>", {"<title>", "A & <b>B</b>", "</title>"}},
        {"<script>never closed <meta>", {"<script>", "never closed <meta>"}},
    };
    for (const auto& [html, expected] : cases) EXPECT_EQ(tokens(html), expected) << html;
}

TEST(WebPageFactsTest, readsTheMetaTagsOfAPage) {
    struct Case {
        const char* name;
        std::string html;
        WebPageFacts expected;
    };
    // The expected values are in the order title, description, image. For a repeated property the
    // last tag wins, even when it has no content and so clears the earlier value. Content belongs
    // to its own tag only and is not borrowed from the next one. White space in the title element
    // is trimmed and collapsed, so " Page\n title " becomes "Page title".
    const Case cases[] = {
        {"all three",
         R"(<meta property="og:title" content="T"><meta property="og:description" content="D">)"
         R"(<meta property="og:image" content="https://example.com/i.png">)",
         {"T", "D", "https://example.com/i.png"}},
        {"a later tag replaces an earlier one",
         R"(<meta property="og:title" content="A"><meta property="og:title" content="B">)", {"B", "", ""}},
        {"a marker without content sets empty text", R"(<meta property="og:title" content="A"><meta property="og:title">)",
         {"", "", ""}},
        {"the description and itemprop image stand in",
         R"(<meta name="description" content="X"><meta itemprop="image" content="https://e.com/c.jpg">)", {"", "X", "https://e.com/c.jpg"}},
        {"each tag has its own content",
         R"(<meta property="og:title"><meta name="other" content="not the title">)", {"", "", ""}},
        {"single quotes and capitals are the same tag", R"(<META PROPERTY='og:title' CONTENT='Q'>)", {"Q", "", ""}},
        {"the title element", "<head><title> Page\n title </title></head>", {"Page title", "", ""}},
        {"og:title after the title element wins", R"(<title>Plain</title><meta property="og:title" content="Rich">)",
         {"Rich", "", ""}},
        {"tags in comments and scripts are not read",
         R"(<!-- <meta property="og:title" content="C"> --><script>"<meta property='og:title' content='S'>"</script>)",
         {"", "", ""}},
        {"no tags", "<html><body>plain</body></html>", {"", "", ""}},
    };
    for (const auto& [name, html, expected] : cases) {
        // The whole result is compared, so each case also checks that the fields it does not
        // mention stay empty.
        EXPECT_EQ(readWebPageFacts(QByteArray::fromStdString(html)), expected) << name;
    }
}

TEST(WebPageFactsTest, aPageThatIsNotUTF8YieldsNothing) {
    // "Café" in a single-byte legacy encoding.
    const QByteArray latin1 = "<meta property=\"og:title\" content=\"Caf\xE9\">";
    // The byte E9 followed by a quote is not valid UTF-8. The whole page then gives nothing,
    // rather than a title with a replacement character in it.
    EXPECT_EQ(readWebPageFacts(latin1), WebPageFacts{});
    const QByteArray utf8 = "<meta property=\"og:title\" content=\"Caf\xC3\xA9\">";
    EXPECT_EQ(readWebPageFacts(utf8).title, QStringLiteral("Caf\u00E9"));
}

TEST(EmbedLayoutTest, webViewAndBlockHeights) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> stored;
        double width;
        std::optional<double> webWidth;
        std::optional<double> webHeight;
        double webView;
        double block;
    };
    // A stored height wins over reported sizes. Otherwise the reported height is scaled to the
    // block's width and 10 is added: 300 * 300 / 600 + 10 = 160. Without a full report only the 10
    // remains. With no width yet, or a page 50,000 high, the result is 10,000. The block is never
    // lower than 100, so a web view of 40 sits in a block of 100.
    const Case cases[] = {
        {"stored height", 40, 600, 600.0, 300.0, 40, 100},
        {"stored height over the minimum", 250, 600, std::nullopt, std::nullopt, 250, 250},
        {"no reports", std::nullopt, 600, std::nullopt, std::nullopt, 10, 100},
        {"width reported, height not", std::nullopt, 600, 300.0, std::nullopt, 10, 100},
        {"reported size at its own width", std::nullopt, 600, 600.0, 300.0, 310, 310},
        {"reported size scaled to the width", std::nullopt, 300, 600.0, 300.0, 160, 160},
        {"no width yet", std::nullopt, 0, std::nullopt, std::nullopt, 10'000, 10'000},
        {"capped", std::nullopt, 600, 600.0, 50'000.0, 10'000, 10'000},
    };
    for (const auto& c : cases) {
        const double webView = embedWebViewHeight(c.stored, c.width, c.webWidth, c.webHeight);
        EXPECT_DOUBLE_EQ(webView, c.webView) << c.name;
        // The block's height is derived from the web view height just computed, so an error in the
        // first shows up in both checks.
        EXPECT_DOUBLE_EQ(embedBlockHeight(webView), c.block) << c.name;
    }
}

TEST(EmbedLayoutTest, tweetsKeepTheirFirstLineOnly) {
    // The line break between the blockquote and the script matters: the markup is cut there, which
    // drops the script.
    const QString tweet = QStringLiteral("<blockquote class=\"twitter-tweet\"><p>Hi</p></blockquote>\n"
                                         "<script async src=\"https://example.com/widgets.js\"></script>");
    EXPECT_TRUE(isTweetEmbed(tweet));
    EXPECT_EQ(embedMarkup(tweet), QStringLiteral("<blockquote class=\"twitter-tweet\"><p>Hi</p></blockquote>"));
    // Other embeds keep all their lines; cutting this one at its line break would lose the
    // paragraph.
    const QString frame = QStringLiteral("<iframe src=\"https://example.com/v\"></iframe>\n<p>two lines</p>");
    EXPECT_FALSE(isTweetEmbed(frame));
    EXPECT_EQ(embedMarkup(frame), frame);
}

}  // namespace
}  // namespace nuvlo::editor
