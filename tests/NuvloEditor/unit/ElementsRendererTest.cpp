/*
 * Checks how a tree of inline elements becomes one flat string with character formats and link
 * ranges beside it. Small builders make the nested elements, renderElements flattens them, and the
 * tests then ask for the format or link at a position in the flat text. Styles add up from the
 * outer element to the inner one. Text from the service goes through literally and is not parsed
 * as markup.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "../EditorTestSupport.h"
#include "NuvloEditor/StyledText.h"
#include "NuvloUI/NuvloColor.h"
#include "NuvloUI/Qt/QtColor.h"
#include "OrvaneUI/Style/KitColors.h"

namespace {

using namespace nuvlo::editor;
using namespace nuvlo::editor::testing;

NuvloElement colored(std::string color, std::vector<NuvloElement> children) {
    return NuvloElement::ColoredElement{.id = nextID(), .value = {std::move(color)}, .elements = std::move(children)};
}
// A link carries its own text as well as children. The two are separate arguments because the
// children win when there are any, and the own text is shown only without them.
NuvloElement link(std::string own, std::string target, std::vector<NuvloElement> children) {
    return NuvloElement::LinkElement{.id = nextID(), .text = std::move(own), .value = std::move(target),
                                     .elements = std::move(children)};
}
NuvloElement user(std::string name) { return NuvloElement::UserElement{.id = nextID(), .text = std::move(name)}; }

// The expected colours are those of the light appearance, so the renderer's output is compared
// with the light palette only.
QColor paletteColor(nuvlo::ui::NuvloColor color) {
    return nuvlo::ui::toQColor(nuvlo::ui::foregroundColor(color, nuvlo::ui::Appearance::light));
}

TEST(ElementsRenderer, TextAndStyles) {
    const QColor gray = paletteColor(nuvlo::ui::NuvloColor::gray);
    struct Case {
        const char* name;
        std::vector<NuvloElement> elements;
        QString text;
        // It counts characters of the rendered text, not elements: in "a b" position 2 is the bold
        // b, and in "@Mira" position 1 is the M after the added @.
        int probe;  // a position whose format is checked
        std::function<bool(const QTextCharFormat&)> check;
    };
    // A mention gets an @ only if its name does not already start with one. Colour names match
    // exactly in lower case; "Red", a hex value and an empty name all fall back to gray rather
    // than to no colour. Link blue is laid over the children's own style, so a bold child stays
    // bold. Inline code and background colours leave no format here. The empty red run between a
    // and b must not colour the b, which is why position 1 is probed.
    const Case cases[] = {
        {"nothing", {}, "", 0, [](const auto& f) { return f.properties().isEmpty(); }},
        {"a mention", {user("Mira")}, "@Mira", 0,
         [](const auto& f) { return f.foreground().color() == orvane::ui::accentColor(); }},
        {"a mention sent with its @ keeps one", {user("@Mira Olsen")}, "@Mira Olsen", 0,
         [](const auto& f) { return f.foreground().color() == orvane::ui::accentColor(); }},
        {"a mention in bold keeps one @", {styled(ElementType::bold, {user("Mira")})}, "@Mira", 1,
         [](const auto& f) { return f.fontWeight() == QFont::Bold && f.foreground().color() == orvane::ui::accentColor(); }},
        {"bold inside italic adds up", {styled(ElementType::italic, {text("a "), styled(ElementType::bold, {text("b")})})},
         "a b", 2, [](const auto& f) { return f.fontItalic() && f.fontWeight() == QFont::Bold; }},
        {"underline", {styled(ElementType::underline, {text("u")})}, "u", 0, [](const auto& f) { return f.fontUnderline(); }},
        {"line through", {styled(ElementType::lineThrough, {text("s")})}, "s", 0,
         [](const auto& f) { return f.fontStrikeOut(); }},
        {"inline code is plain text", {styled(ElementType::inlineCode, {text("x()")})}, "x()", 0,
         [](const auto& f) { return f.properties().isEmpty(); }},
        {"a named colour", {colored("red", {text("r")})}, "r", 0,
         [](const auto& f) { return f.foreground().color() == paletteColor(nuvlo::ui::NuvloColor::red); }},
        {"a colour name in other case is gray", {colored("Red", {text("r")})}, "r", 0,
         [gray](const auto& f) { return f.foreground().color() == gray; }},
        {"an unknown colour is gray", {colored("#E5484D", {text("r")})}, "r", 0,
         [gray](const auto& f) { return f.foreground().color() == gray; }},
        {"an empty colour is gray", {colored("", {text("r")})}, "r", 0,
         [gray](const auto& f) { return f.foreground().color() == gray; }},
        {"an empty coloured run shows nothing", {text("a"), colored("red", {}), text("b")}, "ab", 1,
         [](const auto& f) { return f.properties().isEmpty(); }},
        {"a link without children shows its own text in blue", {link("docs", "https://a.example/", {})}, "docs", 0,
         [](const auto& f) { return f.foreground().color() == linkColor(); }},
        {"a link's children keep their style, in blue",
         {link("ignored", "https://a.example/", {styled(ElementType::bold, {text("B")}), text("c")})}, "Bc", 0,
         [](const auto& f) { return f.fontWeight() == QFont::Bold && f.foreground().color() == linkColor(); }},
        {"a background colour is not drawn",
         {NuvloElement::BackgroundColoredElement{.id = "bg", .value = {"yellow"}, .elements = {text("h")}}}, "h", 0,
         [](const auto& f) { return f.properties().isEmpty(); }},
    };
    for (const auto& c : cases) {
        const StyledText styled = renderElements(c.elements);
        EXPECT_EQ(styled.text, c.text) << c.name;
        // Several checks want an empty property map, meaning that the renderer set nothing at that
        // position, not even a default colour.
        EXPECT_TRUE(c.check(styled.formatAt(c.probe))) << c.name;
    }
}

TEST(ElementsRenderer, LinksKeepTheirRangeAndTarget) {
    const StyledText styled =
        renderElements({text("see "), link("the plan", "https://wiki.example.com/plan", {text("the plan")}), text(".")});
    // This has to stop the test on failure, because the next lines index the first link.
    ASSERT_EQ(styled.links.size(), 1);
    // "see " takes positions 0 to 3, so the link starts at 4 and covers 8 characters. The range
    // refers to the rendered text and has to move with anything placed before it.
    EXPECT_EQ(styled.text.mid(styled.links[0].start, styled.links[0].length), "the plan");
    EXPECT_EQ(styled.links[0].target, "https://wiki.example.com/plan");
    // Position 3 is the space before the link and 4 its first character, so the start of the range
    // is inclusive.
    EXPECT_EQ(styled.linkAt(3), nullptr);
    EXPECT_NE(styled.linkAt(4), nullptr);
}

TEST(ElementsRenderer, ServiceTextIsNeverMarkup) {
    // Tags and entities must come out character for character: &amp; is not decoded and the a
    // element makes no link.
    const StyledText styled = renderElements({text("<b>not bold</b> &amp; <a href='x'>x</a>")});
    EXPECT_EQ(styled.text, "<b>not bold</b> &amp; <a href='x'>x</a>");
    // No formats at all shows that the b tag did not turn into bold either.
    EXPECT_TRUE(styled.formats.isEmpty());
}

}  // namespace
