/*
 * Checks the document block union from the outside: what its shared accessors return for different
 * cases, how blocks survive a JSON round trip, and when two blocks count as equal. Blocks come
 * either from designated initializers or from JSON text, and each test then reads them through the
 * common interface or compares them whole. Equality tests are paired with hash checks, since
 * blocks are also used as unordered_set keys. The last part builds very deep JSON trees in memory
 * and expects the decoder to accept moderate depth and to refuse extreme depth with an ordinary
 * decoding error.
 */
#include <gtest/gtest.h>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <unordered_set>

#include "DocumentTestSupport.h"
#include "NuvloCore/Document/NuvloBlock.h"
#include "NuvloCore/Hasher.h"

namespace {

using namespace nuvlo::core;
using namespace nuvlo::testing;
using nuvlo::core::coding::DecodingErrorKind;
using Case = NuvloBlock::Case;
using BlockType = NuvloBlock::BlockType;

// The inner element id is fixed at "e", so two calls with the same arguments give equal blocks;
// the equality tests rely on this.
NuvloBlock paragraph(const char* id, const char* text) {
    return NuvloBlock::TextBlock{.id = id, .indent = 0, .elements = {NuvloElement::TextElement{"e", text}}};
}

NuvloBlock checkbox(const char* id, const char* text) {
    return NuvloBlock::ChecklistBlock{.id = id, .indent = 0, .elements = {NuvloElement::TextElement{"e", text}}};
}

TEST(DocumentBlock, ReadsIDTypeIndentAndContentThroughTheUnion) {
    const auto heading = nuvlo::core::coding::decodeJSON<NuvloBlock>(
        R"({"id":"h","type":"h3","indent":2,"elements":[{"id":"e","text":"Title","type":"text"}]})");
    EXPECT_EQ(heading.id(), "h");
    EXPECT_EQ(heading.type(), BlockType::h3);
    EXPECT_EQ(heading.indent(), 2);
    ASSERT_NE(heading.elements(), nullptr);
    EXPECT_EQ(heading.elements()->size(), 1u);
    EXPECT_EQ(heading.blocks(), nullptr);

    // The JSON does hold an "elements" array, but its entries are images. The accessor hands out
    // text elements only, so a gallery yields null here rather than an empty list.
    const auto gallery = nuvlo::core::coding::decodeJSON<NuvloBlock>(
        R"({"id":"g","type":"gallery","indent":0,"elements":[{"id":"i","text":"","type":"image","value":"u"}]})");
    EXPECT_EQ(gallery.elements(), nullptr);

    const NuvloBlock quote =
        NuvloBlock::NestableBlock{.id = "q", .type = BlockType::nest, .blocks = {paragraph("p", "x")}};
    ASSERT_NE(quote.blocks(), nullptr);
    EXPECT_EQ(quote.blocks()->size(), 1u);
    EXPECT_EQ(quote.elements(), nullptr);
}

TEST(DocumentBlock, WritesElementsOnlyIntoTextBearingBlocks) {
    auto text = paragraph("p", "old");
    text.setElements(makeTextElements("new"));
    EXPECT_EQ(text.plainText(), "new");
    EXPECT_EQ(text.id(), "p");
    // Passing nullopt empties the list instead of leaving "new" in place, and the accessor still
    // returns a non-null pointer to the empty list.
    text.setElements(std::nullopt);
    ASSERT_NE(text.elements(), nullptr);
    EXPECT_TRUE(text.elements()->empty());

    const NuvloBlock before = NuvloBlock::GalleryBlock{.id = "g", .indent = 0, .elements = {}};
    // Keeping an untouched copy lets one whole-block comparison prove that the call changed
    // nothing, not even another field.
    auto gallery = before;
    gallery.setElements(makeTextElements("ignored"));
    EXPECT_EQ(gallery, before);
}

TEST(DocumentBlock, AStoredCodeOfAnotherKindChangesTheCaseOnTheWayBack) {
    NuvloBlock::TextBlock text{.id = "p", .indent = 0, .elements = {}};
    // The stored code is a separate field from the union case, so a TextBlock can carry h1.
    // Encoding writes the code and not the case; decoding then picks the case from the code. The
    // block therefore goes in as text and comes back as headline, while its JSON stays the same.
    text.type = BlockType::h1;
    const auto encoded = nuvlo::core::coding::encodeJSON(NuvloBlock(text));
    EXPECT_EQ(encoded, R"({"id":"p","type":"h1","indent":0,"elements":[]})");
    const auto decoded = nuvlo::core::coding::decodeJSON<NuvloBlock>(encoded);
    EXPECT_EQ(decoded.kind(), Case::headline);
    EXPECT_EQ(nuvlo::core::coding::encodeJSON(decoded), encoded);
}

TEST(DocumentBlock, PlainTextJoinsElementsAndChildrenAndSkipsEverythingElse) {
    // Child texts are joined in order with no separator: "ab" and "cd" give "abcd".
    const NuvloBlock quote =
        NuvloBlock::NestableBlock{.id = "q", .blocks = {paragraph("p", "ab"), checkbox("c", "cd")}};
    EXPECT_EQ(quote.plainText(), "abcd");
    // The ballot entry "M-1" must not show up in the result; only the option paragraphs count as
    // text.
    const NuvloBlock vote = NuvloBlock::VoteBlock{
        .id = "v", .blocks = {paragraph("a", "yes"), paragraph("b", "no")}, .userDefinedValue = {{"a", {"M-1"}}}};
    EXPECT_EQ(vote.plainText(), "yesno");
    EXPECT_EQ(NuvloBlock(NuvloBlock::TaskBlock{.id = "t"}).plainText(), "");
    EXPECT_EQ(NuvloBlock(NuvloBlock::TableBlock{.id = "t", .userDefinedValue = {true, {{"a", "b"}}}}).plainText(), "");
    EXPECT_EQ(NuvloBlock(NuvloBlock::DividerBlock{.id = "d"}).plainText(), "");
    EXPECT_EQ(NuvloBlock(NuvloBlock::ImageBlock{.id = "i"}).plainText(), "");
}

TEST(DocumentBlock, EmptyTextBlocksDifferOnlyInTheirFreshIDs) {
    const auto first = NuvloBlock::emptyText();
    const auto second = NuvloBlock::emptyText();
    EXPECT_EQ(first.kind(), Case::text);
    EXPECT_EQ(first.type(), BlockType::richText);
    EXPECT_EQ(first.indent(), 0);
    ASSERT_EQ(first.elements()->size(), 1u);
    EXPECT_EQ(first.elements()->front().text(), "");
    EXPECT_TRUE(isFreshID(first.id()));
    EXPECT_TRUE(isFreshID(first.elements()->front().id()));
    EXPECT_NE(first.id(), second.id());
    EXPECT_NE(first.elements()->front().id(), second.elements()->front().id());

    // Copying one block and overwriting both its ids, the block's and its single element's, leaves
    // nothing else that could differ. The as<> pointer refers into sameIDs, so writes through the
    // reference change that copy and not second.
    auto sameIDs = second;
    auto& text = *sameIDs.as<NuvloBlock::TextBlock>();
    text.id = first.id();
    text.elements.front().as<NuvloElement::TextElement>()->id = first.elements()->front().id();
    EXPECT_EQ(sameIDs, first);
}

TEST(DocumentBlockEquality, FollowsCaseAndEveryStoredField) {
    const auto a = paragraph("p", "x");
    EXPECT_EQ(a, paragraph("p", "x"));
    EXPECT_EQ(std::hash<NuvloBlock>{}(a), std::hash<NuvloBlock>{}(paragraph("p", "x")));

    auto indented = a;
    indented.as<NuvloBlock::TextBlock>()->indent = 1;
    EXPECT_NE(indented, a);

    // Id, indent and elements match those of a, and the code is richText, the one emptyText()
    // gives its text blocks, so the union case has to take part in the comparison.
    const NuvloBlock heading = NuvloBlock::HeadlineBlock{
        .id = "p", .type = BlockType::richText, .indent = 0, .elements = {NuvloElement::TextElement{"e", "x"}}};
    EXPECT_NE(heading, a);

    const NuvloBlock quote = NuvloBlock::NestableBlock{.id = "q", .type = BlockType::quote};
    const NuvloBlock nest = NuvloBlock::NestableBlock{.id = "q", .type = BlockType::nest};
    EXPECT_NE(quote, nest);

    const NuvloBlock first = NuvloBlock::ListBlock{.id = "l", .isFirst = true};
    const NuvloBlock plain = NuvloBlock::ListBlock{.id = "l"};
    EXPECT_NE(first, plain);
    const NuvloBlock byAnn = NuvloBlock::ChecklistBlock{.id = "c", .userDefinedValue = {{.operatorID = "ann"}}};
    // Both checklists hold a value, so the inequality comes from the operator inside it and not
    // from a value being present or missing.
    const NuvloBlock byNobody = NuvloBlock::ChecklistBlock{.id = "c", .userDefinedValue = block::CheckboxBlockValue{}};
    EXPECT_NE(byAnn, byNobody);

    // Ten entries go in, with a listed twice, so nine remain. A larger size would mean equal
    // blocks were kept apart, a smaller one that distinct blocks were merged.
    const std::unordered_set<NuvloBlock> set{a, indented, heading, quote, nest, first, plain, byAnn, byNobody, a};
    EXPECT_EQ(set.size(), 9u);
}

TEST(DocumentBlockEquality, VoteBallotsCompareWithoutKeyOrderButWithListOrder) {
    const auto ab = nuvlo::core::coding::decodeJSON<NuvloBlock>(
        R"({"id":"v","type":"vote","indent":0,"blocks":[],"userDefinedValue":{"a":["1","2"],"b":["3"]}})");
    const auto ba = nuvlo::core::coding::decodeJSON<NuvloBlock>(
        R"({"id":"v","type":"vote","indent":0,"blocks":[],"userDefinedValue":{"b":["3"],"a":["1","2"]}})");
    const auto swapped = nuvlo::core::coding::decodeJSON<NuvloBlock>(
        R"({"id":"v","type":"vote","indent":0,"blocks":[],"userDefinedValue":{"a":["2","1"],"b":["3"]}})");
    EXPECT_EQ(ab, ba);
    // The hash must not depend on the order in which the keys were read, or equal votes could land
    // in different buckets.
    EXPECT_EQ(hashValues(ab), hashValues(ba));
    EXPECT_NE(ab, swapped);
}

TEST(DocumentBlockEquality, ZeroAndNegativeZeroProgressAreAlike) {
    // The two zeros compare equal as doubles but have different bit patterns, so a hash taken over
    // the raw bits would break the rule that equal blocks hash alike.
    const NuvloBlock zero = NuvloBlock::ProgressBlock{.id = "p", .userDefinedValue = {0.0}};
    const NuvloBlock negativeZero = NuvloBlock::ProgressBlock{.id = "p", .userDefinedValue = {-0.0}};
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(hashValues(zero), hashValues(negativeZero));
    EXPECT_EQ(nuvlo::core::coding::decodeJSON<NuvloBlock>(
                  R"({"id":"p","type":"progress","indent":0,"userDefinedValue":{"progress":-0.0}})"),
              zero);

    // NaN is unequal to itself, which makes the whole block unequal to itself. JSON has no way to
    // write NaN, so encoding has to throw.
    const NuvloBlock notANumber = NuvloBlock::ProgressBlock{.id = "p", .userDefinedValue = {std::nan("")}};
    EXPECT_NE(notANumber, notANumber);
    EXPECT_THROW(nuvlo::core::coding::encodeJSON(notANumber), nuvlo::core::coding::EncodingError);

    const NuvloBlock plainTable = NuvloBlock::TableBlock{.id = "t", .userDefinedValue = {false, {}}};
    const NuvloBlock headedTable = NuvloBlock::TableBlock{.id = "t", .userDefinedValue = {true, {}}};
    EXPECT_NE(plainTable, headedTable);
}

// ---- Hostile nesting ----

// `levels` blocks each nested in the `blocks` of the one before; the innermost is a paragraph.
boost::json::value nestedQuotes(int levels) {
    // The tree grows from the inside out: each pass wraps the current value in one more quote, so
    // 2 gives a quote in a quote around the paragraph, and 0 gives the bare paragraph. Moving the
    // value avoids copying the whole tree at every level.
    boost::json::value innermost =
        boost::json::object{{"id", "p"}, {"type", "rich_texts"}, {"indent", 0}, {"elements", boost::json::array{}}};
    for (int i = 0; i < levels; ++i) {
        innermost = boost::json::object{
            {"id", "q"}, {"type", "quote"}, {"indent", 0}, {"blocks", boost::json::array{std::move(innermost)}}};
    }
    return innermost;
}

// `levels` bold runs each nested in the one before.
boost::json::value nestedRuns(int levels) {
    boost::json::value innermost = boost::json::object{{"id", "t"}, {"text", "deep"}, {"type", "text"}};
    for (int i = 0; i < levels; ++i) {
        innermost =
            boost::json::object{{"id", "b"}, {"type", "bold"}, {"elements", boost::json::array{std::move(innermost)}}};
    }
    // A single paragraph holds all the runs, so the depth lies entirely in elements and exercises
    // a different recursion from nestedQuotes.
    return boost::json::object{
        {"id", "p"}, {"type", "rich_texts"}, {"indent", 0}, {"elements", boost::json::array{std::move(innermost)}}};
}

TEST(DocumentNesting, ReasonableDepthsDecode) {
    const auto quotes = nuvlo::core::coding::decodeValue<NuvloBlock>(nestedQuotes(40));
    EXPECT_EQ(nuvlo::core::coding::decodeValue<NuvloBlock>(nuvlo::core::coding::Coder<NuvloBlock>::encode(quotes)), quotes);
    EXPECT_EQ(nuvlo::core::coding::decodeValue<NuvloBlock>(nestedRuns(40)).plainText(), "deep");
}

TEST(DocumentNesting, HostileDepthsFailAsDataCorruptedInsteadOfExhaustingTheStack) {
    // Nesting through blocks and nesting through elements are tried separately, because a depth
    // limit on one would not show that the other is bounded.
    for (const auto& hostile : {nestedQuotes(2000), nestedRuns(2000)}) {
        try {
            (void)nuvlo::core::coding::decodeValue<NuvloBlock>(hostile);
            // Without this line a decode that succeeds would pass unnoticed. The failure is not
            // fatal, so the second tree is still tried.
            ADD_FAILURE() << "decoded a hostile tree";
        } catch (const nuvlo::core::coding::DecodingError& error) {
            EXPECT_EQ(error.kind(), DecodingErrorKind::dataCorrupted);
            // A path no longer than the limit shows that decoding stopped near the top instead of
            // walking all 2000 levels before giving up.
            EXPECT_LE(error.codingPath().size(), static_cast<std::size_t>(nuvlo::core::coding::kMaxNestingDepth));
        }
    }
    // Starting from text puts the JSON parser ahead of the block decoder. Whichever of them
    // refuses the depth, the caller must see the same error kind.
    const auto text = nuvlo::core::coding::serializeJSON(nestedQuotes(2000));
    EXPECT_EQ(decodingError<NuvloBlock>(text).kind(), DecodingErrorKind::dataCorrupted);
}

}  // namespace
