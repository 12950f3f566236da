/*
 * These tests fix the JSON form of an action card: which keys are required, in which order they
 * are written, and which error and path a bad document gives. Sample texts are decoded, compared
 * field by field and encoded again, with bad documents made by editing a good sample. They also
 * cover equality, hashing and the card built from plain text.
 */
#include <gtest/gtest.h>

#include <string>

#include "AIAgentTestSupport.h"
#include "NuvloCore/AIAgent/ActionCard.h"

namespace {

using namespace aiagent_test;
using nuvlo::core::ActionCard;
using nuvlo::core::coding::decodeJSON;
using nuvlo::core::coding::encodeJSON;

using PaddingValue = ActionCard::CSSStyle::PaddingValue;
using Direction = ActionCard::ActionCardArgs::Direction;

// The keys stand in the order the encoder writes them, since the round trip is compared as text.
// The style mixes spellings on purpose: boxShadow is camel case, while margin-top and font-size
// have hyphens.
const std::string kCard =
    R"({"id":"k1","args":{"direction":"left","fulfill":true,"style":{"background":"#fff","boxShadow":"none",)"
    R"("padding":8,"margin-top":"4px","font-size":"12px","color":"red"}},)"
    R"("elements":[{"id":"t1","type":"text","args":{"text":"Hi"}},{"id":"b1","type":"button"}]})";

// The smallest valid card: id, args and elements are required, but the last two may be empty.
const std::string kBareCard = R"({"id":"k1","args":{},"elements":[]})";

TEST(AIAgentActionCard, FullCardRoundTripsInWireOrder) {
    expectRoundTrip<ActionCard>(kCard);
    const auto card = decodeJSON<ActionCard>(kCard);
    EXPECT_EQ(card.args.direction, Direction::left);
    ASSERT_TRUE(card.args.style);
    EXPECT_EQ(card.args.style->marginTop, "4px");
    EXPECT_EQ(card.args.style->fontSize, "12px");
    EXPECT_EQ(card.elements.size(), 2u);
}

TEST(AIAgentActionCard, EmptyArgumentsHaveEveryFieldAbsent) {
    const auto card = decodeJSON<ActionCard>(kBareCard);
    EXPECT_EQ(card.args, ActionCard::ActionCardArgs{});
    EXPECT_EQ(encodeJSON(card), kBareCard);

    // Style keys are read only in their CSS spelling.
    const auto style = decodeJSON<ActionCard::CSSStyle>(R"({"marginTop":"4px","fontSize":"9px","color":"red"})");
    // The camel-case keys are ignored as unknown, not reported, so they are lost when the style is
    // written again.
    EXPECT_FALSE(style.marginTop || style.fontSize);
    EXPECT_EQ(encodeJSON(style), R"({"color":"red"})");
    EXPECT_EQ(encodeJSON(ActionCard::CSSStyle{}), "{}");
}

TEST(AIAgentActionCard, PaddingIsAnIntegerOrText) {
    // The JSON type picks the alternative: 8 and 8.0 give the integer 8, while "8" in quotes stays
    // text. An empty string is a present value; null is the same as no padding.
    const struct {
        const char* json;
        std::optional<PaddingValue> expected;
    } cases[] = {
        {"8", PaddingValue{8}},
        {"-3", PaddingValue{-3}},
        {"8.0", PaddingValue{8}},
        {R"("8px 12px")", PaddingValue{std::string("8px 12px")}},
        {R"("8")", PaddingValue{std::string("8")}},
        {R"("")", PaddingValue{std::string()}},
        {"null", std::nullopt},
    };
    for (const auto& [json, expected] : cases) {
        SCOPED_TRACE(json);
        const auto style = decodeJSON<ActionCard::CSSStyle>(R"({"padding":)" + std::string(json) + "}");
        EXPECT_EQ(style.padding, expected);
        if (expected) {
            // Going through JSON once more must keep the alternative, so the integer 8 must not
            // come back as the text "8".
            EXPECT_EQ(decodeJSON<ActionCard::CSSStyle>(encodeJSON(style)), style);
        }
    }
    EXPECT_FALSE(decodeJSON<ActionCard::CSSStyle>("{}").padding);
    EXPECT_EQ(encodeJSON(ActionCard::CSSStyle{.padding = PaddingValue{8}}), R"({"padding":8})");
    EXPECT_EQ(encodeJSON(ActionCard::CSSStyle{.padding = PaddingValue{std::string("8")}}), R"({"padding":"8"})");
    EXPECT_NE(PaddingValue{8}, PaddingValue{std::string("8")});
}

TEST(AIAgentActionCard, DecodeFailures) {
    // Declaring the list as a variable keeps its backing array alive for as long as the variable.
    // The last entry spoils the second element, so its path shows the zero-based index:
    // elements[1].type.
    std::initializer_list<DecodeFailure> failures = {
        {"withoutId", without(kBareCard, {"id"}), keyNotFound, "id"},
        {"withoutArgs", without(kBareCard, {"args"}), keyNotFound, "args"},
        {"nullArgs", edited(kBareCard, {{"args", "null"}}), valueNotFound, "args"},
        {"argsNotObject", edited(kBareCard, {{"args", "[]"}}), typeMismatch, "args"},
        {"withoutElements", without(kBareCard, {"elements"}), keyNotFound, "elements"},
        {"elementsNotArray", edited(kBareCard, {{"elements", "{}"}}), typeMismatch, "elements"},
        {"directionUnknown", edited(kBareCard, {{"args", R"({"direction":"up"})"}}), dataCorrupted, "args.direction"},
        {"fulfillText", edited(kBareCard, {{"args", R"({"fulfill":"true"})"}}), typeMismatch, "args.fulfill"},
        {"badElement", edited(kCard, {{"elements", R"([{"type":"text"},{"type":5}])"}}), typeMismatch,
         "elements[1].type"},
    };
    expectDecodeFailures<ActionCard>(failures);

    // Values that are neither a whole number nor text: a fraction, booleans, which must not pass
    // as 0 or 1, containers, and 1e30, which is whole but far outside the integer range.
    for (const char* padding : {"1.5", "true", "false", "{}", "[8]", "1e30"}) {
        expectDecodeFailure<ActionCard>({std::string("padding ") + padding,
                                         edited(kCard, {{"args.style.padding", padding}}), typeMismatch,
                                         "args.style.padding", "Wrong type for PaddingValue"});
    }
}

TEST(AIAgentActionCard, EqualityComparesEveryFieldInOrder) {
    const auto card = decodeJSON<ActionCard>(kCard);
    EXPECT_EQ(hashOf(card), hashOf(decodeJSON<ActionCard>(kCard)));

    auto otherElements = card;
    otherElements.elements.pop_back();
    EXPECT_NE(card, otherElements);

    auto swapped = card;
    std::swap(swapped.elements[0], swapped.elements[1]);
    EXPECT_NE(card, swapped);

    // An absent fulfill and an explicit false are different values, for the hash as well; treating
    // absent as false would merge them.
    auto absentFulfill = decodeJSON<ActionCard>(kBareCard);
    auto falseFulfill = absentFulfill;
    falseFulfill.args.fulfill = false;
    EXPECT_NE(absentFulfill, falseFulfill);
    EXPECT_NE(hashOf(absentFulfill), hashOf(falseFulfill));
}

TEST(AIAgentActionCard, TextCardShowsTheTextOnTheRight) {
    const auto card = ActionCard::fromText("Line one\nLine two ");
    // Card and element get new identifiers on every call, so they are masked before the text is
    // compared. The line break and the trailing space of the text are kept.
    EXPECT_EQ(maskingIdentifiers(encodeJSON(card)),
              R"({"id":"#1","args":{"direction":"right","fulfill":false},"elements":[{"id":"#2","type":"text",)"
              R"("args":{"text":"Line one\nLine two "}}]})");

    const auto again = ActionCard::fromText("Line one\nLine two ");
    EXPECT_NE(again.id, card.id);
    EXPECT_NE(std::get<ActionCard::Element::TextElement>(again.elements[0].value).id,
              std::get<ActionCard::Element::TextElement>(card.elements[0].value).id);
}

TEST(AIAgentActionCard, ElementArgumentsCode) {
    const auto args = decodeJSON<ActionCard::ElementArgs>(R"({"text":"t"})");
    // Only text is required here; the absent fields stay absent and are not written as null or
    // false.
    EXPECT_FALSE(args.cursor || args.value || args.style);
    EXPECT_EQ(encodeJSON(args), R"({"text":"t"})");
    expectRoundTrip<ActionCard::ElementArgs>(
        R"({"text":"t","cursor":true,"value":false,"style":{"padding":"2px","color":"blue"}})");
    expectDecodeFailures<ActionCard::ElementArgs>({
        {"withoutText", R"({"cursor":true})", keyNotFound, "text"},
        {"badPadding", R"({"text":"t","style":{"padding":[]}})", typeMismatch, "style.padding"},
    });
}

}  // namespace
