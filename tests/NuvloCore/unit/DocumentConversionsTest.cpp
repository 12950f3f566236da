/*
 * Checks the conversions between document blocks and plain text, attributed text and Markdown, and
 * the depth-first block walk. Blocks go out as styled runs whose presentation intent records the
 * kind of block, and on the way back that intent decides which block is built. The two directions
 * are not inverses: code is lost on the way back and a paragraph gains an empty first element, so
 * each direction has its own expectations. Markdown is read into the same run form, and its blocks
 * follow the same run rules. The small builders use fixed ids, so a fresh id in a result was made
 * by the converter.
 */
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "NuvloCore/Document/BlockConversions.h"
#include "NuvloCore/Document/MarkdownReader.h"

namespace {

using namespace nuvlo::core;
using namespace nuvlo::testing;
using Case = NuvloBlock::Case;
using BlockType = NuvloBlock::BlockType;
using ElementType = NuvloElement::ElementType;
using Kind = PresentationIntentComponent::Kind;

// Every element made here has the id "e", so tests that use it compare texts and attributes, not
// ids.
NuvloElement text(const char* content) { return NuvloElement::TextElement{"e", content}; }

// The block type is left at its default; the builder sets just what the conversions read.
NuvloBlock paragraph(const char* content) {
    return NuvloBlock::TextBlock{.id = "p", .indent = 0, .elements = {text(content)}};
}

// The level is stored as the block's type: BlockType::h2 is what later turns into headerLevel 2 in
// the intent.
NuvloBlock heading(BlockType level, std::vector<NuvloElement> elements) {
    return NuvloBlock::HeadlineBlock{.id = "h", .type = level, .indent = 0, .elements = std::move(elements)};
}

// The texts of a block's elements, in order.
std::vector<std::string> elementTexts(const NuvloBlock& block) {
    std::vector<std::string> texts;
    // elements() returns null for a kind that has no such list, so an empty result can mean no
    // list or an empty one. A gallery comes out as {} here even though its GalleryBlock holds an
    // image.
    if (const auto* elements = block.elements()) {
        for (const auto& element : *elements) texts.push_back(element.text());
    }
    return texts;
}

// Wraps one component, so it is both the innermost and the outermost. Fields left out of the
// component keep their defaults, which lets each test name just the ones it depends on.
TextAttributes intent(PresentationIntentComponent component) {
    return TextAttributes{.presentationIntent = PresentationIntent::single(std::move(component))};
}

// ---- Default content and plain text ----

TEST(DocumentConversions, DefaultBlocksAreOneEmptyParagraph) {
    const auto blocks = NuvloBlock::defaultBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].kind(), Case::text);
    EXPECT_EQ(elementTexts(blocks[0]), std::vector<std::string>{""});
    // Two calls must give different block ids. A default list that was built once and handed out
    // again would fail here and put the same id into several documents.
    EXPECT_NE(NuvloBlock::defaultBlocks()[0].id(), blocks[0].id());
}

TEST(DocumentConversions, PlainTextOfBlocksIsOneLineEach) {
    // The line feed stands between blocks, not after each one: no blocks and one textless block
    // both give "", while two empty paragraphs give a single "\n". A divider counts as a block
    // with empty text.
    EXPECT_EQ(plainText({}), "");
    EXPECT_EQ(plainText({paragraph("a"), heading(BlockType::h1, {text("b")})}), "a\nb");
    EXPECT_EQ(plainText({NuvloBlock::DividerBlock{.id = "d"}}), "");
    EXPECT_EQ(plainText({paragraph(""), paragraph("")}), "\n");
}

TEST(DocumentConversions, BlocksFromPlainTextSplitAtLineFeedsOnly) {
    // An empty string still yields one empty paragraph, so the caller gets a block to work with
    // rather than an empty list.
    const auto empty = blocksFromPlainText("");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(elementTexts(empty[0]), std::vector<std::string>{""});

    // The pieces are "a", "", "b\r" and "c". The carriage return stays with its line, which is why
    // joining the blocks with line feeds gives back exactly the input.
    const auto lines = blocksFromPlainText("a\n\nb\r\nc");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(plainText(lines), "a\n\nb\r\nc");
    EXPECT_EQ(lines[1].plainText(), "");
    EXPECT_EQ(lines[2].plainText(), "b\r");
    for (const auto& block : lines) {
        EXPECT_EQ(block.kind(), Case::text);
        EXPECT_EQ(block.type(), BlockType::richText);
        EXPECT_EQ(block.indent(), 0);
        EXPECT_TRUE(isFreshID(block.id()));
        // Asserted before front() is used below, because front() on an empty vector is undefined
        // behaviour.
        ASSERT_EQ(block.elements()->size(), 1u);
        EXPECT_EQ(block.elements()->front().type(), ElementType::text);
        EXPECT_TRUE(isFreshID(block.elements()->front().id()));
    }
    // A trailing line feed opens one more, empty line: "x\n" becomes "x" and "".
    EXPECT_EQ(blocksFromPlainText("x\n").size(), 2u);
}

// ---- Blocks to attributed text ----

TEST(DocumentConversions, AttributedTextGivesOneRunPerStyleAndTheBlockAsIntent) {
    // The nested italic element has to come out as a run of its own, while both runs keep the
    // intent of the heading that contains them. The 14 is the font size given to the plain run;
    // the italic run is marked through the inline intent and has no font.
    const auto attributed = attributedTextFromBlocks(
        {heading(BlockType::h2, {text("Plain "),
                                 NuvloElement::NestableElement{
                                     .id = "i", .type = ElementType::italic, .elements = {text("slanted")}}})},
        14);
    // For this h2 block the expected identity and header level are both 2.
    const auto header = PresentationIntent::single({.kind = Kind::header, .identity = 2, .headerLevel = 2});
    ASSERT_EQ(attributed.runs().size(), 2u);
    EXPECT_EQ(attributed.runs()[0],
              (TextRun{"Plain ", TextAttributes{.font = TextFont{14, false}, .presentationIntent = header}}));
    EXPECT_EQ(
        attributed.runs()[1],
        (TextRun{"slanted", TextAttributes{.inlinePresentationIntent = kEmphasized, .presentationIntent = header}}));
}

TEST(DocumentConversions, AttributedTextSeparatesBlocksWithBareLineFeeds) {
    // Both children inherit bold from their parent, so their attributes are equal and they must
    // merge into one run "xy".
    const NuvloBlock bold =
        NuvloBlock::TextBlock{.id = "b",
                              .elements = {NuvloElement::NestableElement{
                                  .id = "n", .type = ElementType::bold, .elements = {text("x"), text("y")}}}};
    const auto attributed =
        attributedTextFromBlocks({paragraph("first"), NuvloBlock::DividerBlock{.id = "d"}, bold}, 12);
    // Both paragraphs carry the same identity, 100, so the identity does not tell one paragraph
    // from the next. What keeps them apart is the separator run without attributes.
    const auto body = PresentationIntent::single({.kind = Kind::paragraph, .identity = 100});
    // The divider adds no text but still counts as a block, so a separator stands on each side of
    // it. The two line feeds have equal, empty attributes and merge, which gives three runs:
    // "first", "\n\n" and "xy".
    EXPECT_EQ(attributed.string(), "first\n\nxy");
    ASSERT_EQ(attributed.runs().size(), 3u);
    EXPECT_EQ(attributed.runs()[0].attributes,
              (TextAttributes{.font = TextFont{12, false}, .presentationIntent = body}));
    EXPECT_EQ(attributed.runs()[1], (TextRun{"\n\n", {}}));
    // Bold is expressed by the font's flag, unlike italic, which is expressed by the inline
    // intent.
    EXPECT_EQ(attributed.runs()[2].attributes,
              (TextAttributes{.font = TextFont{12, true}, .presentationIntent = body}));
    EXPECT_TRUE(attributedTextFromBlocks({}, 12).empty());
}

TEST(DocumentConversions, CodeCarriesNoIntentAndIsDroppedOnTheWayBack) {
    // The run gets a font but no presentation intent. Reading back skips runs without an intent,
    // so the block list ends up empty.
    const NuvloBlock code = NuvloBlock::CodeBlock{.id = "c", .elements = {text("let x = 1")}};
    const auto attributed = attributedTextFromBlocks({code}, 13);
    ASSERT_EQ(attributed.runs().size(), 1u);
    EXPECT_EQ(attributed.runs()[0], (TextRun{"let x = 1", TextAttributes{.font = TextFont{13, false}}}));
    EXPECT_TRUE(blocksFromAttributedText(attributed).empty());
}

TEST(DocumentConversions, AParagraphComesBackWithAnEmptyElementFirst) {
    // Reading back puts an empty text element ahead of the run's text, so one element goes out and
    // two return. Code that counts or indexes elements after a round trip has to allow for this.
    const auto blocks = blocksFromAttributedText(attributedTextFromBlocks({paragraph("Hello")}, 13));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].kind(), Case::text);
    EXPECT_EQ(elementTexts(blocks[0]), (std::vector<std::string>{"", "Hello"}));
}

// ---- Attributed text to blocks ----

struct ReadBack {
    // Also becomes the test's name suffix, so it has to be unique in the table and made of
    // characters GoogleTest accepts in a name.
    const char* name;
    PresentationIntentComponent component;
    Case kind;
    BlockType type;
    // The element texts expected for a run that says "run". Kinds that do not take the text into
    // an element list have {} here.
    std::vector<std::string> texts;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// ReadBack. Failures then show the row's name instead of raw bytes.
void PrintTo(const ReadBack& readBack, std::ostream* out) { *out << readBack.name; }

class DocumentReadBack : public ::testing::TestWithParam<ReadBack> {};

// Each row holds a single component, so the result depends on that component alone.
TEST_P(DocumentReadBack, TheInnermostComponentChoosesTheBlock) {
    const auto& readBack = GetParam();
    const auto blocks = blocksFromAttributedText(AttributedText("run", intent(readBack.component)));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].kind(), readBack.kind);
    EXPECT_EQ(blocks[0].type(), readBack.type);
    EXPECT_EQ(blocks[0].indent(), 0);
    EXPECT_TRUE(isFreshID(blocks[0].id()));
    EXPECT_EQ(elementTexts(blocks[0]), readBack.texts);
}

// Headings, paragraphs and kinds without a block of their own (tableCell, thematicBreak) get the
// empty first element; lists and code hold just the run. Header level 7 lies outside h1 to h6 and
// falls back to h2. A bare listItem makes an unordered list even with an ordinal; an orderedList
// component is what gives numberedList. Table and blockQuote rows expect no element texts.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DocumentReadBack,
    ::testing::Values(
        ReadBack{"h1", {.kind = Kind::header, .headerLevel = 1}, Case::headline, BlockType::h1, {"", "run"}},
        ReadBack{"h6", {.kind = Kind::header, .headerLevel = 6}, Case::headline, BlockType::h6, {"", "run"}},
        ReadBack{"level7", {.kind = Kind::header, .headerLevel = 7}, Case::headline, BlockType::h2, {"", "run"}},
        ReadBack{"paragraph", {.kind = Kind::paragraph}, Case::text, BlockType::richText, {"", "run"}},
        ReadBack{"listItem", {.kind = Kind::listItem, .ordinal = 1}, Case::list, BlockType::list, {"run"}},
        ReadBack{"unorderedList", {.kind = Kind::unorderedList}, Case::list, BlockType::list, {"run"}},
        ReadBack{"orderedList", {.kind = Kind::orderedList}, Case::list, BlockType::numberedList, {"run"}},
        ReadBack{"codeBlock", {.kind = Kind::codeBlock}, Case::code, BlockType::code, {"run"}},
        ReadBack{"table", {.kind = Kind::table}, Case::table, BlockType::table, {}},
        ReadBack{"blockQuote", {.kind = Kind::blockQuote}, Case::nestable, BlockType::quote, {}},
        ReadBack{"tableCell", {.kind = Kind::tableCell}, Case::text, BlockType::richText, {"", "run"}},
        ReadBack{"thematicBreak", {.kind = Kind::thematicBreak}, Case::text, BlockType::richText, {"", "run"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST can share this name because the parameterised tests run under the prefix "Kinds/".
TEST(DocumentReadBack, CodeLanguageComesFromTheHint) {
    // Without a language hint the block gets "plaintext", not an empty language; a hint is passed
    // through unchanged.
    const auto plain = blocksFromAttributedText(AttributedText("x", intent({.kind = Kind::codeBlock})));
    EXPECT_EQ(plain.at(0).as<NuvloBlock::CodeBlock>()->userDefinedValue.language, "plaintext");
    const auto swift =
        blocksFromAttributedText(AttributedText("x", intent({.kind = Kind::codeBlock, .languageHint = "swift"})));
    EXPECT_EQ(swift.at(0).as<NuvloBlock::CodeBlock>()->userDefinedValue.language, "swift");

    // For a table run the "x" is not turned into cells: the value equals a default-constructed
    // one. A quote likewise starts with an empty list of child blocks.
    const auto table = blocksFromAttributedText(AttributedText("x", intent({.kind = Kind::table})));
    EXPECT_EQ(table.at(0).as<NuvloBlock::TableBlock>()->userDefinedValue, (NuvloBlock::TableBlock::TableBlockValue{}));
    EXPECT_TRUE(
        blocksFromAttributedText(AttributedText("x", intent({.kind = Kind::blockQuote}))).at(0).blocks()->empty());
}

TEST(DocumentReadBack, AnImageURLMakesAGalleryWhateverTheIntent) {
    auto attributes = intent({.kind = Kind::header, .headerLevel = 1});
    // The image URL outranks the intent. The header component alone would give an h1 headline;
    // with the URL set, the same run becomes a gallery with one image.
    attributes.imageURL = "https://cdn.example.com/shot.png";
    const auto blocks = blocksFromAttributedText(AttributedText("alt", attributes));
    ASSERT_EQ(blocks.size(), 1u);
    const auto* gallery = blocks[0].as<NuvloBlock::GalleryBlock>();
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(gallery->type, BlockType::gallery);
    ASSERT_EQ(gallery->elements.size(), 1u);
    const auto& image = gallery->elements[0];
    // The run's text "alt" is not carried over to the image element.
    EXPECT_EQ(image.text, "");
    EXPECT_EQ(image.type, ElementType::image);
    EXPECT_TRUE(isFreshID(image.id));
    const auto* data = image.value.air();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->url, "https://cdn.example.com/shot.png");
    // The name is not taken from the URL, whose last part is shot.png. It is a literal that has to
    // match the converter's spelling exactly.
    EXPECT_EQ(data->name, "caputre");
    // The flags are optional, and an empty optional does not compare equal to false, so these
    // checks require both to be present and false. The natural width, by contrast, must be absent.
    EXPECT_EQ(data->uploaded, false);
    EXPECT_EQ(data->uploadFailed, false);
    EXPECT_FALSE(data->naturalWidth.has_value());
    EXPECT_TRUE(isFreshID(data->id));
}

TEST(DocumentReadBack, RunsWithoutIntentAreDroppedAndIdentityMinusOneContinues) {
    // The first two runs are skipped: one has no intent, the other an intent without components.
    // "start" has identity -1 but no block to continue, so it opens a list. "more" then joins that
    // list although its own kind is paragraph. "next", with identity 7, opens a new block.
    AttributedText attributed;
    attributed.append("lost", {.font = TextFont{12, false}});
    attributed.append("also lost", TextAttributes{.presentationIntent = PresentationIntent{}});
    attributed.append("start", intent({.kind = Kind::listItem, .identity = -1}));
    attributed.append("more", intent({.kind = Kind::paragraph, .identity = -1}));
    attributed.append("next", intent({.kind = Kind::paragraph, .identity = 7}));
    const auto blocks = blocksFromAttributedText(attributed);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].kind(), Case::list);
    EXPECT_EQ(elementTexts(blocks[0]), (std::vector<std::string>{"start", "more"}));
    EXPECT_EQ(elementTexts(blocks[1]), (std::vector<std::string>{"", "next"}));
}

TEST(DocumentReadBack, RunsWithTheSameAttributesMerge) {
    // Merging needs equal attributes, identity included. The empty append adds no run even though
    // its attributes differ, and clearing the intent leaves the text as one run with default
    // attributes.
    AttributedText attributed("a", intent({.kind = Kind::paragraph, .identity = 1}));
    attributed.append("b", intent({.kind = Kind::paragraph, .identity = 1}));
    attributed.append("", {});
    EXPECT_EQ(attributed.runs().size(), 1u);
    EXPECT_EQ(attributed.string(), "ab");
    attributed.setPresentationIntent(std::nullopt);
    EXPECT_EQ(attributed.runs(), (std::vector<TextRun>{{"ab", {}}}));
}

// ---- Markdown ----

TEST(DocumentMarkdown, BlockStructureBecomesPresentationIntent) {
    // The reader puts no separator runs between blocks, so there are exactly four: the title, two
    // list items and the code.
    const auto attributed = attributedTextFromMarkdown("# Title\n\n- one\n- two\n\n```swift\nlet x = 1\n```\n");
    const auto& runs = attributed.runs();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "Title");
    EXPECT_EQ(runs[0].attributes.presentationIntent,
              PresentationIntent::single({.kind = Kind::header, .identity = 1, .headerLevel = 1}));
    EXPECT_EQ(runs[1].text, "one");
    // Components run from the innermost outwards: paragraph, list item, list. That order matters
    // because the innermost one chooses the block. The reference points into attributed, which
    // must outlive it.
    const auto& one = runs[1].attributes.presentationIntent->components;
    ASSERT_EQ(one.size(), 3u);
    EXPECT_EQ(one[0].kind, Kind::paragraph);
    EXPECT_EQ(one[1].kind, Kind::listItem);
    EXPECT_EQ(one[1].ordinal, 1);
    EXPECT_EQ(one[2].kind, Kind::unorderedList);
    EXPECT_EQ(runs[2].attributes.presentationIntent->components[1].ordinal, 2);
    // Both items name the same list by its identity, while their paragraphs have different ones.
    // That is how a reader can tell two items of one list from two lists.
    EXPECT_EQ(runs[2].attributes.presentationIntent->components[2].identity, one[2].identity);
    EXPECT_NE(runs[2].attributes.presentationIntent->components[0].identity, one[0].identity);
    // Code keeps its closing line feed, unlike the title. Its identity 7 follows from what comes
    // before it: the header is 1, and the list, its two items and their two paragraphs take five
    // more.
    EXPECT_EQ(runs[3].text, "let x = 1\n");
    EXPECT_EQ(runs[3].attributes.presentationIntent,
              PresentationIntent::single({.kind = Kind::codeBlock, .identity = 7, .languageHint = "swift"}));
}

TEST(DocumentMarkdown, InlineStylesLinksAndImages) {
    const auto attributed =
        attributedTextFromMarkdown("*a* **b** `c` ~~d~~ [e](https://e.example.com) ![](https://i.example.com/f.png)");
    // The spaces between the styled pieces are runs of their own. Leaving them out makes the
    // indices below match the six constructs in source order.
    std::vector<std::pair<std::string, TextAttributes>> styled;
    for (const auto& run : attributed.runs()) {
        if (run.text != " ") styled.emplace_back(run.text, run.attributes);
    }
    ASSERT_EQ(styled.size(), 6u);
    EXPECT_EQ(styled[0].second.inlinePresentationIntent, kEmphasized);
    EXPECT_EQ(styled[1].second.inlinePresentationIntent, kStronglyEmphasized);
    EXPECT_EQ(styled[2].second.inlinePresentationIntent, kCode);
    EXPECT_EQ(styled[3].second.inlinePresentationIntent, kStrikethrough);
    EXPECT_EQ(styled[4].second.link, "https://e.example.com");
    // An image without alt text still needs a character to carry its attributes. These three bytes
    // are the UTF-8 form of U+FFFC, the object replacement character.
    EXPECT_EQ(styled[5].first, "\xEF\xBF\xBC");
    EXPECT_EQ(styled[5].second.imageURL, "https://i.example.com/f.png");
}

TEST(DocumentMarkdown, BlocksFromMarkdownFollowTheRuns) {
    const auto blocks = blocksFromMarkdown(
        "## Notes\n\nHello *world*\n\n1. first\n\n```\nraw\n```\n\n![shot](https://cdn.example.com/s.png)\n\n"
        "> quoted\n\n| a | b |\n|---|---|\n| 1 | 2 |\n");
    // Each run makes its own block: "Hello " and "world" come from one paragraph yet give two. The
    // list item and the quote come out as plain text blocks because their innermost component is a
    // paragraph, and each table cell becomes a text block.
    std::vector<std::pair<Case, std::vector<std::string>>> summary;
    for (const auto& block : blocks) summary.emplace_back(block.kind(), elementTexts(block));
    const std::vector<std::pair<Case, std::vector<std::string>>> expected{
        {Case::headline, {"", "Notes"}}, {Case::text, {"", "Hello "}}, {Case::text, {"", "world"}},
        {Case::text, {"", "first"}},     {Case::code, {"raw\n"}},      {Case::gallery, {}},
        {Case::text, {"", "quoted"}},    {Case::text, {"", "a"}},      {Case::text, {"", "b"}},
        {Case::text, {"", "1"}},         {Case::text, {"", "2"}},
    };
    EXPECT_EQ(summary, expected);
    // The indices follow the expected list above: 0 is the heading, 4 the code and 5 the gallery.
    // The code fence names no language, hence "plaintext".
    EXPECT_EQ(blocks.at(0).type(), BlockType::h2);
    EXPECT_EQ(blocks.at(4).as<NuvloBlock::CodeBlock>()->userDefinedValue.language, "plaintext");
    EXPECT_EQ(blocks.at(5).as<NuvloBlock::GalleryBlock>()->elements.at(0).value.air()->url,
              "https://cdn.example.com/s.png");
    // Unlike blocksFromPlainText(""), which gives one empty paragraph, empty Markdown gives no
    // blocks at all.
    EXPECT_TRUE(blocksFromMarkdown("").empty());
}

TEST(DocumentMarkdown, HostileInputStaysBounded) {
    // Asks for 100000 nested quotes. Work that recurses once per level without a limit could
    // exhaust the stack here; the text must still arrive as a single block.
    const std::string quotes(100000, '>');
    const auto blocks = blocksFromMarkdown(quotes + " deep");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(elementTexts(blocks[0]), (std::vector<std::string>{"", "deep"}));
    // Many unclosed brackets and emphasis marks, followed by two bytes that cannot occur in valid
    // UTF-8. The check covers exceptions alone and says nothing about the resulting blocks.
    EXPECT_NO_THROW(blocksFromMarkdown(std::string(50000, '[') + std::string(50000, '*') + "\xff\xfe"));
}

// ---- Walk ----

TEST(DocumentWalk, VisitsDepthFirstAndStopsAtTheFirstNo) {
    // "check" sits inside "quote", so the order of visits shows whether a parent comes before its
    // children and the children before the next sibling.
    const std::vector<NuvloBlock> blocks{
        NuvloBlock::TextBlock{.id = "p1"},
        NuvloBlock::TextBlock{.id = "p2"},
        NuvloBlock::NestableBlock{.id = "quote", .blocks = {NuvloBlock::ChecklistBlock{.id = "check"}}},
        NuvloBlock::TextBlock{.id = "p3"},
    };
    std::vector<std::string> visited;
    walkBlocks(blocks, [&](const NuvloBlock& block) {
        visited.push_back(block.id());
        return true;
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"p1", "p2", "quote", "check", "p3"}));

    visited.clear();
    // Returning false ends the whole walk; it does not merely skip the children. After "quote",
    // neither "check" nor its parent's sibling "p3" is visited.
    walkBlocks(blocks, [&](const NuvloBlock& block) {
        visited.push_back(block.id());
        return block.id() != "quote";
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"p1", "p2", "quote"}));

    visited.clear();
    // A stop requested inside a nested list must also end the outer loop, or "p3" would still
    // appear.
    walkBlocks(blocks, [&](const NuvloBlock& block) {
        visited.push_back(block.id());
        return block.id() != "check";
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"p1", "p2", "quote", "check"}));
}

}  // namespace
