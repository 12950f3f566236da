// The text of AI replies: paragraph shaping, bullets, and inline Markdown that never lets the
// assistant's text become markup of its own.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Nuvlo_Capture/AISession/TextElementView.h"

namespace {

using nuvlo::capture::TextElementView;

TEST(TextElementView, LineBreaksBecomeParagraphBreaks) {
    struct Case {
        std::optional<std::string> text;
        std::string normalized;
    };
    const Case cases[] = {
        {std::nullopt, ""},
        {"", ""},
        {"a<br>b", "a\n\nb"},
        {"a\nb", "a\n\nb"},
        {"a\n\nb", "a\n\nb"},        // an empty line stays one empty line
        {"a\n\n\nb", "a\n\n\n\nb"},  // three line feeds become four
        {"a<BR>b", "a<BR>b"},        // literal and case-sensitive
        {"x\n- one\n- two", "x\n\n- one\n\n- two"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextElementView::normalizedText(c.text), c.normalized) << c.text.value_or("<none>");
    }
    EXPECT_EQ(TextElementView::bulleted("x\n\n- one\n\n- two"), "x\n\n\u2022 one\n\n\u2022 two");
    EXPECT_EQ(TextElementView::bulleted("- first"), "- first");  // not after a line feed
}

TEST(TextElementView, InlineMarkdownIsInterpretedAndEverythingElseShownAsTyped) {
    struct Case {
        std::string text;
        std::vector<std::string> contains;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"**bold** and *it*", {"<b>bold</b>", "<i>it</i>"}, {"**"}},
        {"use `a<b>` here", {"<code>a&lt;b&gt;</code>"}, {"<b>"}},
        {"~~gone~~", {"<s>gone</s>"}, {}},
        {"[Docs](https://docs.example/x?a=1&b=2)", {"<a style=\"color:", "href=\"https://docs.example/x?a=1&amp;b=2\">Docs</a>"}, {}},
        // Links that are not web addresses keep their text and lose the link.
        {"[click](javascript:alert(1))", {"click"}, {"<a", "javascript"}},
        {"[f](file:///etc/passwd)", {"f"}, {"<a", "file:"}},
        // Raw markup from the assistant is text, never markup.
        {"<img src=x onerror=alert(1)> <b>x</b>", {"&lt;img src=x onerror=alert(1)&gt;", "&lt;b&gt;x&lt;/b&gt;"}, {"<img", "<b>x"}},
        // Block syntax is shown as typed.
        {"# Title", {"# Title"}, {"<h1"}},
        {"> quoted", {"&gt; quoted"}, {"<blockquote"}},
        {"1. first", {"1. first"}, {"<ol", "<li"}},
        {"    code", {"&nbsp;&nbsp;&nbsp;&nbsp;code"}, {"<pre"}},
        {"---", {"---"}, {"<hr"}},
        {"a\n\nb", {"a<br><br>b"}, {}},
        {"**lead** words", {"<b>lead</b> words"}, {"**"}},  // emphasis may open a line
        {"- first", {"- first"}, {"<ul", "<li"}},
        {"```", {"```"}, {"<pre", "<code"}},
        // Runs of spaces are kept (rich text would collapse them); a single space stays breakable.
        {"a   b c", {"a &nbsp;&nbsp;b c"}, {}},
        {"**x**  `y  z`", {"<b>x</b> &nbsp;<code>y &nbsp;z</code>"}, {}},
        {"# a  b", {"# a &nbsp;b"}, {}},
    };
    for (const auto& c : cases) {
        const auto html = TextElementView::inlineMarkdownHTML(c.text);
        ASSERT_TRUE(html) << c.text;
        const std::string text = html->toStdString();
        for (const auto& part : c.contains) EXPECT_NE(text.find(part), std::string::npos) << c.text << " -> " << text;
        for (const auto& part : c.absent) EXPECT_EQ(text.find(part), std::string::npos) << c.text << " -> " << text;
    }
}

TEST(TextElementView, TheLabelShowsTheShapedTextWrappedAt14Points) {
    nuvlo::core::CardElement::TextElement element;
    element.args = nuvlo::core::CardElement::TextElement::Args{"Steps:\n- **one**\n- two"};
    TextElementView view(element);
    EXPECT_EQ(view.textFormat(), Qt::RichText);
    EXPECT_TRUE(view.wordWrap());
    EXPECT_EQ(view.font().pixelSize(), TextElementView::kFontSize);
    EXPECT_EQ(view.text(), "Steps:<br><br>\u2022 <b>one</b><br><br>\u2022 two");

    TextElementView empty(nuvlo::core::CardElement::TextElement{});
    EXPECT_TRUE(empty.text().isEmpty());
}

}  // namespace
