#include <gtest/gtest.h>

#include <map>
#include <set>

#include "../EditorTestSupport.h"
#include "NuvloEditor/BlockDispatch.h"

namespace {

using namespace nuvlo::editor;
using namespace nuvlo::editor::testing;

struct Expected {
    BlockViewKind kind;
    std::optional<qreal> sizeAtBase16;  // the content font's pixel size; nothing: the font around it
    QFont::Weight weight = QFont::Normal;
};

// What every block type code of a post becomes, at the base size 16 of the post-content view.
const std::map<std::string, Expected> kByTypeCode{
    {"rich_texts", {BlockViewKind::content, 16}},
    {"h1", {BlockViewKind::content, 32, QFont::Bold}},
    {"h2", {BlockViewKind::content, 28, QFont::Bold}},
    {"h3", {BlockViewKind::content, 24, QFont::DemiBold}},
    {"h4", {BlockViewKind::content, 22, QFont::DemiBold}},
    {"h5", {BlockViewKind::content, 20, QFont::Medium}},
    {"h6", {BlockViewKind::content, 18, QFont::Medium}},
    {"list", {BlockViewKind::bulletRow, 16}},
    {"number_list", {BlockViewKind::numberedRow, 16}},
    {"checkbox", {BlockViewKind::checkboxRow, 13}},
    {"code", {BlockViewKind::code, std::nullopt}},
    {"hr", {BlockViewKind::divider, std::nullopt}},
    {"gallery", {BlockViewKind::gallery, std::nullopt}},
    {"image", {BlockViewKind::content, 15}},
    {"reference", {BlockViewKind::content, 15}},
    {"embed", {BlockViewKind::embed, std::nullopt}},
    {"webBookmark", {BlockViewKind::webBookmark, std::nullopt}},
    {"file", {BlockViewKind::file, std::nullopt}},
    {"quote", {BlockViewKind::quote, std::nullopt}},
    {"nest", {BlockViewKind::content, 13}},
    {"todos", {BlockViewKind::todos, std::nullopt}},
    {"vote", {BlockViewKind::vote, std::nullopt}},
    {"progress", {BlockViewKind::progressText, std::nullopt}},
    {"table", {BlockViewKind::tableText, std::nullopt}},
};

TEST(BlockDispatch, EveryBlockOfTheCorpusGetsTheViewAndFontOfItsType) {
    std::set<std::string> seen;
    for (const auto& [name, post] : corpusPosts()) {
        std::vector<const NuvloBlock*> blocks;
        collectBlocks(post, blocks);
        for (const NuvloBlock* block : blocks) {
            if (!block->type()) continue;  // unsupported blocks have no code
            const std::string code(nuvlo::core::block::rawValue(*block->type()));
            SCOPED_TRACE(name + ": block " + block->id() + " (" + code + ")");
            const auto expected = kByTypeCode.find(code);
            ASSERT_NE(expected, kByTypeCode.end());
            seen.insert(code);
            EXPECT_EQ(blockViewKind(*block), expected->second.kind);
            const auto font = contentFont(*block, 16);
            if (expected->second.kind == BlockViewKind::content || expected->second.sizeAtBase16) {
                ASSERT_EQ(font.has_value(), expected->second.sizeAtBase16.has_value());
            }
            if (font && expected->second.sizeAtBase16) {
                EXPECT_DOUBLE_EQ(font->pixelSize, *expected->second.sizeAtBase16);
                EXPECT_EQ(font->weight, expected->second.weight);
            }
        }
    }
    // The corpus reaches nearly every code, so the table above is checked against real posts.
    EXPECT_GE(seen.size(), 22u);
}

TEST(BlockDispatch, HeadlineSizesAreMultiplesOfTheBase) {
    const std::pair<BlockType, qreal> factors[] = {{BlockType::h1, 2},     {BlockType::h2, 1.75},
                                                   {BlockType::h3, 1.5},   {BlockType::h4, 1.375},
                                                   {BlockType::h5, 1.25},  {BlockType::h6, 1.125}};
    for (const qreal base : {10.0, 13.0, 16.0, 22.0}) {
        EXPECT_DOUBLE_EQ(contentFont(paragraph("x"), base)->pixelSize, base);
        for (const auto& [type, factor] : factors) {
            EXPECT_DOUBLE_EQ(contentFont(heading(type, "x"), base)->pixelSize, factor * base) << base;
        }
    }
}

TEST(BlockDispatch, CodesOutsideTheirKindsRangeTakeTheFontAround) {
    // A heading that is not h1-h6 and a list item that is neither bulleted nor numbered show
    // their elements with no font of their own.
    NuvloBlock oddHeading = heading(BlockType::richText, "x");
    NuvloBlock oddList = NuvloBlock::ListBlock{.id = "L", .type = BlockType::quote, .elements = {text("x")}};
    for (const NuvloBlock* block : {&oddHeading, &oddList}) {
        EXPECT_EQ(blockViewKind(*block), BlockViewKind::content);
        EXPECT_FALSE(contentFont(*block, 16));
    }
    // A container with an empty child list keeps its own view.
    EXPECT_EQ(blockViewKind(nestable(BlockType::quote, {})), BlockViewKind::quote);
    EXPECT_EQ(blockViewKind(todos({})), BlockViewKind::todos);
    EXPECT_EQ(blockViewKind(vote({})), BlockViewKind::vote);
}

TEST(BlockDispatch, NumberedItemsCountWithinTheirRun) {
    struct Case {
        const char* name;
        std::vector<NuvloBlock> blocks;
        std::vector<QString> labels;
    };
    const Case cases[] = {
        {"a run", {numbered("a"), numbered("b"), numbered("c")}, {"1.", "2.", "3."}},
        {"another block ends the run",
         {numbered("a"), numbered("b"), paragraph("p"), numbered("c")},
         {"1.", "2.", "", "1."}},
        {"a bullet ends the run too", {numbered("a"), bullet("b"), numbered("c")}, {"1.", "", "1."}},
        {"a stored label is shown and still counts",
         {numbered("a", 0, "a)"), numbered("b"), numbered("c", 0, "iii.")},
         {"a)", "2.", "iii."}},
        {"deeper items count on their own",
         {numbered("a"), numbered("a.1", 1), numbered("a.2", 1), numbered("b"), numbered("b.1", 1)},
         {"1.", "1.", "2.", "2.", "1."}},
        {"nothing to count", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numberedListLabels(c.blocks), c.labels) << c.name;
    }
}

}  // namespace
