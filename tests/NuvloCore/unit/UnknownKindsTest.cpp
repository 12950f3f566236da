// Kinds a newer service may send: one block, inline element or card element of an unknown
// "type" must cost nothing else of its page or conversation, and must go back out unchanged.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AIAgentTestSupport.h"
#include "DocumentTestSupport.h"
#include "NuvloCore/AIAgent/AIAgentConversationData.h"
#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloCore/Document/BlockConversions.h"
#include "NuvloCore/Hasher.h"
#include "NuvloCore/Workspace/NuvloData.h"

namespace {

using namespace nuvlo::core;
using namespace aiagent_test;
using coding::decodeJSON;
using coding::encodeJSON;

// The nested list, the object and the fraction 0.5 lie outside the keys that blocks share, so they
// come back only if the decoder keeps the whole value.
const std::string kUnknownBlock =
    R"({"id":"b2","type":"timeline","indent":1,"userDefinedValue":{"events":[{"at":1700000000,"label":"Ship"}],"scale":0.5}})";
const std::string kUnknownElement = R"({"id":"e2","type":"sparkle","payload":{"n":3,"tags":[null,true]}})";
// The unknown element stands between two text elements, so skipping it must still join "Hello "
// and "world". It is concatenated at start-up and must be defined above this line.
const std::string kTextBlock = R"({"id":"b3","type":"rich_texts","indent":0,"elements":[)"
                               R"({"id":"e1","text":"Hello ","type":"text"},)" +
                               kUnknownElement + R"(,{"id":"e3","text":"world","type":"text"}]})";
// Leaves out the unknown block but still holds the unknown element inside its text block.
// Comparing the two lists therefore isolates the effect of the block.
const std::string kKnownBlocks = R"([{"id":"b1","type":"hr","indent":0},)" + kTextBlock + "]";
const std::string kBlocks = R"([{"id":"b1","type":"hr","indent":0},)" + kUnknownBlock + "," + kTextBlock + "]";

std::string postWithBlocks(const std::string& blocks) {
    std::string post = kPost;
    const std::string original = R"("blocks":[{"id":"b1","type":"hr","indent":0}])";
    // The original blocks must appear in kPost exactly as spelled above. Otherwise find returns
    // npos and replace throws std::out_of_range, so a changed fixture fails loudly.
    post.replace(post.find(original), original.size(), R"("blocks":)" + blocks);
    return post;
}

TEST(UnknownKinds, APageOfPostsKeepsEverythingAroundAnUnknownBlockAndElement) {
    const std::string page = "[" + postWithBlocks(kBlocks) + "," + kPost + "]";
    const auto posts = decodeJSON<std::vector<NuvloData>>(page);
    ASSERT_EQ(posts.size(), 2u);
    // The second post follows the one with the unknown parts, so this shows that decoding went on
    // correctly after them.
    EXPECT_EQ(posts[1], decodeJSON<NuvloData>(kPost));

    const auto& blocks = posts[0].blocks;
    ASSERT_EQ(blocks.size(), 3u);
    const auto* unknown = blocks[1].as<NuvloBlock::UnsupportedBlock>();
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->typeCode, "timeline");
    EXPECT_EQ(blocks[1].id(), "b2");
    EXPECT_EQ(blocks[1].indent(), 1);
    // A code without an enumerator gives no type, and the text of the code is found in typeCode
    // instead. Code that branches on type() must be ready for std::nullopt, while id() and
    // indent() keep working.
    EXPECT_EQ(blocks[1].type(), std::nullopt);
    // A null pointer, not an empty list, so callers have to test it before they walk the elements.
    EXPECT_EQ(blocks[1].elements(), nullptr);

    const auto& elements = *blocks[2].elements();
    ASSERT_EQ(elements.size(), 3u);
    const auto* unknownElement = elements[1].as<NuvloElement::UnsupportedElement>();
    ASSERT_NE(unknownElement, nullptr);
    EXPECT_EQ(unknownElement->typeCode, "sparkle");
    EXPECT_EQ(elements[1].id(), "e2");
    EXPECT_EQ(elements[1].type(), std::nullopt);
    // The unknown element adds empty text, so the block reads "Hello " + "" + "world".
    EXPECT_EQ(elements[1].text(), "");
    EXPECT_EQ(blocks[2].plainText(), "Hello world");

    // Byte for byte on the way out, alone and inside the page.
    EXPECT_EQ(encodeJSON(blocks[1]), kUnknownBlock);
    EXPECT_EQ(encodeJSON(elements[1]), kUnknownElement);
    EXPECT_EQ(encodeJSON(posts), page);

    // Equal decodes hash alike; a change inside the unknown value tells them apart.
    const auto again = decodeJSON<std::vector<NuvloBlock>>(kBlocks);
    EXPECT_EQ(again, blocks);
    EXPECT_EQ(hashValues(again), hashValues(blocks));
    std::string changed = kBlocks;
    // "Sail" replaces "Ship" deep inside the unknown block. The text stays valid JSON and differs
    // in that one label, so the inequality below comes from the kept content.
    changed.replace(changed.find("\"Ship\""), 6, "\"Sail\"");
    EXPECT_NE(decodeJSON<std::vector<NuvloBlock>>(changed), blocks);
}

TEST(UnknownKinds, TextConversionsSkipUnknownBlocksAndElements) {
    const auto blocks = decodeJSON<std::vector<NuvloBlock>>(kBlocks);
    const auto known = decodeJSON<std::vector<NuvloBlock>>(kKnownBlocks);
    EXPECT_EQ(plainText(blocks), plainText(known));
    // The hr adds an empty line, then comes the line break, then the text. An unknown block that
    // counted as an empty line would give a second line break. This literal also covers the
    // unknown element, which both lists contain.
    EXPECT_EQ(plainText(blocks), "\nHello world");
    EXPECT_EQ(attributedTextFromBlocks(blocks, 13), attributedTextFromBlocks(known, 13));

    // Inside a container the walk still reaches it, and the container's text skips it.
    const std::string quote = R"([{"id":"q","type":"quote","indent":0,"blocks":)" + kBlocks + "}]";
    const auto nested = decodeJSON<std::vector<NuvloBlock>>(quote);
    // The quote's own text has no leading line break, although plainText over the same inner list
    // starts with one for the hr.
    EXPECT_EQ(nested[0].plainText(), "Hello world");
    std::vector<std::string> visited;
    // The walk visits a container before its content and does not skip the unknown b2, so a
    // visitor must cope with blocks that have no type. Inline elements such as e1 are not visited.
    walkBlocks(nested, [&](const NuvloBlock& block) {
        visited.push_back(block.id());
        return true;
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"q", "b1", "b2", "b3"}));
    EXPECT_EQ(encodeJSON(nested), quote);
}

TEST(UnknownKinds, CodesMatchExactlySoNearMissesAreUnknownToo) {
    // Case names, other letter case and misspellings are no codes of ours: each is kept whole.
    for (const char* block : {R"({"id":"b","type":"richText","indent":0,"elements":[]})",
                              R"({"id":"b","type":"divider","indent":0})", R"({"id":"x","type":"todo","indent":0})"}) {
        // For example, the real code is "rich_texts", so "richText" is kept as unknown and not
        // repaired. Writing it back unchanged avoids altering data that this code does not
        // understand.
        const auto decoded = decodeJSON<NuvloBlock>(block);
        EXPECT_EQ(decoded.kind(), NuvloBlock::Case::unsupported) << block;
        EXPECT_EQ(encodeJSON(decoded), block);
    }
    for (const char* element : {R"({"id":"e","text":"a","type":"strong"})", R"({"id":"e","text":"a","type":"Bold"})",
                                R"({"id":"e","text":"a","type":"inlineCode","elements":[]})"}) {
        const auto decoded = decodeJSON<NuvloElement>(element);
        EXPECT_EQ(decoded.kind(), NuvloElement::Case::unsupported) << element;
        EXPECT_EQ(encodeJSON(decoded), element);
    }
    const auto card = decodeJSON<CardElement>(R"({"id":"t","type":"Text"})");
    // Card elements hold the unknown code in a member called type, not typeCode. std::get throws
    // if the value landed in another alternative, which fails the test as well.
    EXPECT_EQ(std::get<CardElement::UnknownElement>(card.value).type, "Text");
}

TEST(UnknownKinds, AMalformedTypeIsStillAnError) {
    using nuvlo::testing::FailureCase;
    // Tolerance covers unknown strings only: a type that is missing, null or a number is an error
    // at [0].type, and an entry that is no object fails at [0]. The entries spell out FailureCase
    // because a range-for over a braced list needs one deducible element type.
    for (const auto& failure : {
             FailureCase{"blockTypeMissing", R"([{"id":"b","indent":0}])", keyNotFound, "[0].type"},
             FailureCase{"blockTypeNumber", R"([{"id":"b","type":7,"indent":0}])", typeMismatch, "[0].type"},
             FailureCase{"blockNotObject", R"(["timeline"])", typeMismatch, "[0]"},
         }) {
        SCOPED_TRACE(failure.name);
        nuvlo::testing::expectFailure<std::vector<NuvloBlock>>(failure);
    }
    for (const auto& failure : {
             FailureCase{"elementTypeMissing", R"([{"id":"e","text":"x"}])", keyNotFound, "[0].type"},
             FailureCase{"elementTypeNull", R"([{"id":"e","type":null}])", valueNotFound, "[0].type"},
         }) {
        SCOPED_TRACE(failure.name);
        nuvlo::testing::expectFailure<std::vector<NuvloElement>>(failure);
    }
}

TEST(UnknownKinds, AConversationKeepsEverythingAroundAnUnknownCardElement) {
    const std::string unknown = R"({"id":"z1","type":"hologram","args":{"depth":2,"frames":[0.25,1]}})";
    const std::string card = R"({"id":"k1","args":{"direction":"left"},"elements":[)" + unknown +
                             R"(,{"type":"text","args":{"text":"Hi"}}]})";
    const std::string session =
        R"({"conversationId":"c1","agent":"capture","agentConfigId":"a1","messages":[)"
        R"({"messageId":"m2","cardVersion":"v1","author":"assistant","messageType":"Form","actionCards":[)" +
        card +
        R"(],"replyToMessageId":"m1","text":"See the post","createAt":"","status":"done"}],"conversationType":"workspace"})";

    // Whatever decoding prints is captured and dropped to keep it out of the test output. The two
    // calls must stay paired, as GoogleTest allows one stdout capture at a time.
    testing::internal::CaptureStdout();
    const auto decoded = decodeJSON<AIAgentConversationSession>(session);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(decoded.messages.size(), 1u);
    ASSERT_EQ(decoded.messages[0].actionCards.size(), 1u);
    const auto& elements = decoded.messages[0].actionCards[0].elements;
    ASSERT_EQ(elements.size(), 2u);
    const auto* kept = std::get_if<CardElement::UnknownElement>(&elements[0].value);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->type, "hologram");
    // The neighbour after the unknown element is still decoded as a text element, and it needs no
    // id of its own.
    EXPECT_NE(std::get_if<CardElement::TextElement>(&elements[1].value), nullptr);

    EXPECT_EQ(encodeJSON(elements[0]), unknown);
    // Comparing the whole session also shows that the messages and the card around the unknown
    // element keep their key order and values.
    EXPECT_EQ(encodeJSON(decoded), session);
    EXPECT_EQ(hashValues(decodeJSON<AIAgentConversationSession>(session)), hashValues(decoded));
}

}  // namespace
