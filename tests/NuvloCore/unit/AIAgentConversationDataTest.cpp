/*
 * Pins how conversation sessions and their messages are read from JSON, written back, compared and
 * hashed, and what the factories for local messages produce. The JSON constants nest, card into
 * message into session, and the tests derive variants from them by replacing or removing keys, so
 * a change to one constant reaches several tests. Decoding is checked for values, for byte-exact
 * output and for the error kind and path of bad input. Messages built locally get new identifiers
 * on each call, so their JSON is compared only after those identifiers are masked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AIAgentTestSupport.h"
#include "NuvloCore/AIAgent/AIAgentConversationData.h"

namespace {

using namespace aiagent_test;
using nuvlo::core::AIAgentConversationSession;
using nuvlo::core::RGBAImage;
using nuvlo::core::coding::decodeJSON;
using nuvlo::core::coding::encodeJSON;

using Message = AIAgentConversationSession::Message;
using Media = Message::Media;
using OCRPayload = Message::OCRPayload;

// Neither the card's "fulfill" argument nor the element's "id" is present here, whereas locally
// built cards write both. Decoding therefore has to accept a card without them.
const std::string kCard = R"({"id":"k1","args":{"direction":"left"},"elements":[{"type":"text","args":{"text":"Hi"}}]})";

// Carries the four optional keys that kBareMessage lacks: conversationId, source, medias and ocrs.
// The second OCR text is empty on purpose, so an empty entry has to survive the round trip too.
const std::string kMessage =
    R"({"messageId":"m2","cardVersion":"v1","author":"assistant","messageType":"Form","actionCards":[)" + kCard +
    R"(],"replyToMessageId":"m1","text":"See the post","createAt":"2024-05-01T10:00:00.123Z","status":"generating",)"
    R"("conversationId":"c1","source":"mac desktop","medias":["https://cdn.example/a.png","https://cdn.example/b.png"],)"
    R"("ocrs":{"https://cdn.example/a.png":"Hello","https://cdn.example/b.png":""}})";

// Base for the failure rows below, with the optional keys left out. The key order and the closing
// brace right after "status" matter: the encoder's output is compared with this text character by
// character, and a later test cuts off the last character to append a key.
const std::string kBareMessage =
    R"({"messageId":"m2","cardVersion":"v1","author":"user","messageType":"Chat","actionCards":[],)"
    R"("replyToMessageId":"m2","text":"","createAt":"","status":"done"})";

// Built from the constants above, which works because objects in one source file are initialised
// in the order of their definitions. Moving it above kMessage would concatenate strings that are
// not constructed yet.
const std::string kSession = R"({"conversationId":"c1","agent":"capture","agentConfigId":"a1","messages":[)" +
                             kMessage + "," + kBareMessage + R"(],"conversationType":"workspace"})";

TEST(AIAgentConversationData, MessagesRoundTripInWireOrder) {
    expectRoundTrip<Message>(kMessage);
    const auto message = decodeJSON<Message>(kMessage);
    EXPECT_EQ(message.id(), "m2");
    EXPECT_EQ(message.authorType, Message::AuthorType::assistant);
    EXPECT_EQ(message.messageType, Message::MessageType::form);
    EXPECT_EQ(message.status, Message::Status::generating);
    EXPECT_EQ(message.createAt, "2024-05-01T10:00:00.123Z");
    ASSERT_TRUE(message.medias);
    // An entry of "medias" that is a JSON string decodes to the url case. The image case exists
    // only in memory, as the test on image medias shows.
    EXPECT_EQ(message.medias->at(1), Media::url("https://cdn.example/b.png"));

    const auto bare = decodeJSON<Message>(kBareMessage);
    // Each operand is an optional, so this tests presence, not content. One that is set, even to
    // an empty string or list, would fail the check.
    EXPECT_FALSE(bare.conversationID || bare.source || bare.medias || bare.ocrs);
    EXPECT_EQ(encodeJSON(bare), kBareMessage);
    // An explicit null on an optional key decodes to the same message as a missing key.
    EXPECT_EQ(bare, decodeJSON<Message>(edited(kBareMessage, {{"source", "null"}, {"medias", "null"}})));
}

TEST(AIAgentConversationData, MessageDecodeFailures) {
    // A row holds a trace name, the JSON, the expected error kind and the path to the culprit. A
    // missing required key gives keyNotFound, a null in its place valueNotFound, a wrong JSON type
    // typeMismatch, and a string outside the accepted set dataCorrupted. A null inside "medias" is
    // the exception: it counts as typeMismatch. Enum strings are case-sensitive, so "chat" fails
    // where "Chat" passes. Paths use wire names, with array positions in brackets, as in
    // actionCards[0].elements[0].type.
    expectDecodeFailures<Message>({
        {"authorUnderItsFieldName", edited(without(kBareMessage, {"author"}), {{"authorType", R"("user")"}}),
         keyNotFound, "author"},
        {"messageTypeLowerCase", edited(kBareMessage, {{"messageType", R"("chat")"}}), dataCorrupted, "messageType"},
        {"formLowerCase", edited(kBareMessage, {{"messageType", R"("form")"}}), dataCorrupted, "messageType"},
        {"withoutCardVersion", without(kBareMessage, {"cardVersion"}), keyNotFound, "cardVersion"},
        {"otherCardVersion", edited(kBareMessage, {{"cardVersion", R"("v2")"}}), dataCorrupted, "cardVersion"},
        {"createAtNumber", edited(kBareMessage, {{"createAt", "1700000000"}}), typeMismatch, "createAt"},
        {"statusCapitalised", edited(kBareMessage, {{"status", R"("Done")"}}), dataCorrupted, "status"},
        {"textNull", edited(kBareMessage, {{"text", "null"}}), valueNotFound, "text"},
        {"withoutReplyTo", without(kBareMessage, {"replyToMessageId"}), keyNotFound, "replyToMessageId"},
        {"mediaNull", edited(kBareMessage, {{"medias", R"(["u",null])"}}), typeMismatch, "medias[1]"},
        {"mediaObject", edited(kBareMessage, {{"medias", R"([{"url":"u"}])"}}), typeMismatch, "medias[0]"},
        {"ocrNumber", edited(kBareMessage, {{"ocrs", R"({"u":1})"}}), typeMismatch, "ocrs.u"},
        {"badCard", edited(kBareMessage, {{"actionCards", R"([{"id":"k","args":{},"elements":[{"id":"x"}]}])"}}),
         keyNotFound, "actionCards[0].elements[0].type"},
    });
}

TEST(AIAgentConversationData, SessionsHoldTheirMessagesInOrder) {
    expectRoundTrip<AIAgentConversationSession>(kSession);
    const auto session = decodeJSON<AIAgentConversationSession>(kSession);
    EXPECT_EQ(session.id(), "c1");
    ASSERT_EQ(session.messages.size(), 2u);
    EXPECT_EQ(session.messages[1].id(), "m2");

    // The conversation type may be missing, but its absence still counts in equality, so this
    // session differs from the full one.
    const auto untyped = decodeJSON<AIAgentConversationSession>(without(kSession, {"conversationType"}));
    EXPECT_FALSE(untyped.conversationType);
    EXPECT_NE(untyped, session);

    // The two messages differ in content, so swapping them gives the same set in another order.
    // Equality has to notice that.
    auto reordered = session;
    std::swap(reordered.messages[0], reordered.messages[1]);
    EXPECT_NE(reordered, session);
    EXPECT_EQ(hashOf(session), hashOf(decodeJSON<AIAgentConversationSession>(kSession)));

    // An optional key is still strict once present: "team" is an error and is not treated as
    // absent. In the last row the first message is valid, so the path has to name index 1.
    expectDecodeFailures<AIAgentConversationSession>({
        {"withoutMessages", without(kSession, {"messages"}), keyNotFound, "messages"},
        {"unknownType", edited(kSession, {{"conversationType", R"("team")"}}), dataCorrupted, "conversationType"},
        {"badMessage", edited(kSession, {{"messages", "[" + kBareMessage + "," + without(kBareMessage, {"author"}) + "]"}}),
         keyNotFound, "messages[1].author"},
    });
}

// Compares what the local factories write with complete JSON texts. In those texts "#1" stands for
// the message identifier, "#2" for the card and "#3" for the element. An identifier that occurs
// twice keeps its number, which is how "replyToMessageId" shows up as "#1" again.
TEST(AIAgentConversationData, LocalMessagesHaveTheirExactWireForm) {
    const auto userCard = nuvlo::core::ActionCard::fromText("shown");
    // The two halves disagree on purpose: b.png has no OCR text, and c.png has a text but is not
    // among the medias. The expected JSON contains both halves unchanged, so the factories must
    // neither filter nor complete one from the other.
    const OCRPayload payload{{"https://cdn.example/a.png", "https://cdn.example/b.png"},
                             {{"https://cdn.example/a.png", "Hello"}, {"https://cdn.example/c.png", "Other"}}};
    // The lambdas capture userCard and payload by reference, so both must outlive the loop below.
    // Without a payload, "medias" and "ocrs" are still written, as [] and {}. An absent source is
    // left out, while an empty one is written as "".
    const struct {
        const char* name;
        std::function<Message()> build;
        // In the raw strings \n is the two-character JSON escape, while the build calls pass real
        // line feeds. User text "one\ntwo\n" reaches its card as "one\n\ntwo\n\n", each line feed
        // doubled, but stays unchanged in the message's own "text". System text is not doubled on
        // its card. Text cards from the user point right with fulfill false, those from the system
        // left with fulfill true. A card handed in by the caller keeps its direction, even in a
        // system message.
        std::string expected;
    } cases[] = {
        {"userCards", [&] { return Message::fromUserCards({userCard}, Message::Status::generating, "mac desktop", payload); },
         R"({"messageId":"#1","cardVersion":"v1","author":"user","messageType":"Chat","actionCards":[{"id":"#2",)"
         R"("args":{"direction":"right","fulfill":false},"elements":[{"id":"#3","type":"text","args":{"text":"shown"}}]}],)"
         R"("replyToMessageId":"#1","text":"","createAt":"","status":"generating","source":"mac desktop",)"
         R"("medias":["https://cdn.example/a.png","https://cdn.example/b.png"],)"
         R"("ocrs":{"https://cdn.example/a.png":"Hello","https://cdn.example/c.png":"Other"}})"},
        {"payload", [&] { return Message::fromPayload("mac desktop", payload); },
         R"({"messageId":"#1","cardVersion":"v1","author":"user","messageType":"Chat","actionCards":[],)"
         R"("replyToMessageId":"#1","text":"","createAt":"","status":"done","source":"mac desktop",)"
         R"("medias":["https://cdn.example/a.png","https://cdn.example/b.png"],)"
         R"("ocrs":{"https://cdn.example/a.png":"Hello","https://cdn.example/c.png":"Other"}})"},
        {"payloadWithoutPayload", [] { return Message::fromPayload(std::nullopt, std::nullopt); },
         R"({"messageId":"#1","cardVersion":"v1","author":"user","messageType":"Chat","actionCards":[],)"
         R"("replyToMessageId":"#1","text":"","createAt":"","status":"done","medias":[],"ocrs":{}})"},
        {"userText", [] { return Message::fromUserText("one\ntwo\n", Message::Status::error, std::nullopt); },
         R"({"messageId":"#1","cardVersion":"v1","author":"user","messageType":"Chat","actionCards":[{"id":"#2",)"
         R"("args":{"direction":"right","fulfill":false},"elements":[{"id":"#3","type":"text",)"
         R"("args":{"text":"one\n\ntwo\n\n"}}]}],"replyToMessageId":"#1","text":"one\ntwo\n","createAt":"",)"
         R"("status":"error","medias":[],"ocrs":{}})"},
        {"systemCards", [&] { return Message::fromSystemCards({userCard}, ""); },
         R"({"messageId":"#1","cardVersion":"v1","author":"system","messageType":"Chat","actionCards":[{"id":"#2",)"
         R"("args":{"direction":"right","fulfill":false},"elements":[{"id":"#3","type":"text","args":{"text":"shown"}}]}],)"
         R"("replyToMessageId":"#1","text":"","createAt":"","status":"done","source":"","medias":[],"ocrs":{}})"},
        {"systemText", [] { return Message::fromSystemText("one\ntwo", std::nullopt); },
         R"({"messageId":"#1","cardVersion":"v1","author":"system","messageType":"Chat","actionCards":[{"id":"#2",)"
         R"("args":{"direction":"left","fulfill":true},"elements":[{"id":"#3","type":"text",)"
         R"("args":{"text":"one\ntwo"}}]}],"replyToMessageId":"#1","text":"one\ntwo","createAt":"","status":"done",)"
         R"("medias":[],"ocrs":{}})"},
    };
    for (const auto& [name, build, expected] : cases) {
        // Names the table row in the failure output, since the rows share the same assertions.
        SCOPED_TRACE(name);
        const Message message = build();
        EXPECT_TRUE(isFreshIdentifier(message.messageID));
        // A locally built message has nothing to answer, so it names itself as the one it replies
        // to.
        EXPECT_EQ(message.messageID, message.replyToMessageID);
        EXPECT_EQ(maskingIdentifiers(encodeJSON(message)), expected);
        // Calls the factory a second time: the identifier must be made per call, not once per
        // factory or per input.
        EXPECT_NE(build().messageID, message.messageID);
    }
    // Masking hides the identifiers in the table above, so it could not reveal a card that was
    // given new ones. Comparing the cards themselves shows that the caller's card is taken over as
    // it is.
    EXPECT_EQ(Message::fromUserCards({userCard}, Message::Status::done, std::nullopt).actionCards,
              std::vector{userCard});
    EXPECT_EQ(Message::fromSystemCards({userCard}, std::nullopt).actionCards, std::vector{userCard});
}

// Counterpart to the doubled line feeds: with none in the text, card and message hold the same
// string.
TEST(AIAgentConversationData, UserTextWithoutLineFeedsIsTheSameOnTheCard) {
    const auto message = Message::fromUserText("plain text", Message::Status::done, "mac desktop");
    // std::get throws if the element holds another alternative, so a card built with the wrong
    // element type fails the test here.
    const auto& element = std::get<nuvlo::core::CardElement::TextElement>(message.actionCards.at(0).elements.at(0).value);
    EXPECT_EQ(element.args->text, message.text);
    EXPECT_EQ(message.text, "plain text");
}

TEST(AIAgentConversationData, ConstructionsNeverShareIdentifiers) {
    std::set<std::string> seen;
    // Counts the identifiers offered to the set, which drops duplicates. One round offers 3 for
    // the user text (message, card, element), 3 for the system text and 1 for the payload message,
    // which has no cards. Three rounds make 21, and a single repeat would leave the set smaller
    // than the count.
    std::size_t count = 0;
    const auto collect = [&](const Message& message) {
        seen.insert(message.messageID);
        ++count;
        for (const auto& card : message.actionCards) {
            seen.insert(card.id);
            ++count;
            for (const auto& element : card.elements) {
                // The element identifier is optional and is dereferenced unchecked, so this helper
                // suits only locally built cards, whose elements have one.
                seen.insert(*std::get<nuvlo::core::CardElement::TextElement>(element.value).id);
                ++count;
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        collect(Message::fromUserText("a", Message::Status::done, std::nullopt));
        collect(Message::fromSystemText("a", std::nullopt));
        collect(Message::fromPayload(std::nullopt, std::nullopt));
    }
    EXPECT_EQ(seen.size(), count);
}

TEST(AIAgentConversationData, ImageMediasAreWrittenAsEmptyURLs) {
    // Two pixels by one at four bytes per pixel give the 8 bytes.
    const auto picture = std::make_shared<const RGBAImage>(RGBAImage{2, 1, std::vector<std::uint8_t>(8, 0)});
    auto message = Message::fromUserCards({}, Message::Status::generating, "mac desktop");
    message.medias = std::vector<Media>{Media::image(picture), Media::url("https://cdn.example/a.png")};

    const std::string json = encodeJSON(message);
    // An image has no wire form of its own and leaves an empty string in its place, so the medias
    // after it keep their positions.
    EXPECT_NE(json.find(R"("medias":["","https://cdn.example/a.png"])"), std::string::npos) << json;
    const auto decoded = decodeJSON<Message>(json);
    // The way back is lossy: the empty string decodes to an empty url, not to an image, and the
    // decoded message therefore differs from the one that was encoded.
    EXPECT_EQ(decoded.medias->at(0), Media::url(""));
    EXPECT_NE(decoded, message);

    // Medias compare by case, then by text or by image identity.
    EXPECT_EQ(Media::image(picture), Media::image(picture));
    EXPECT_EQ(hashOf(message), hashOf(Message(message)));
    // The copy has the same pixels but is another object, so the two medias differ.
    EXPECT_NE(Media::image(picture), Media::image(std::make_shared<const RGBAImage>(*picture)));
    EXPECT_NE(Media::url(""), Media::image(picture));
    // A null image remains an image and does not collapse into the empty url, although an image is
    // written as one.
    EXPECT_NE(Media::url(""), Media::image(nullptr));
}

TEST(AIAgentConversationData, AbsentMediasDifferFromEmptyOnes) {
    auto absent = decodeJSON<Message>(kBareMessage);
    auto empty = absent;
    // Puts an empty list into the optional, so that it is present but holds nothing.
    empty.medias.emplace();
    EXPECT_NE(absent, empty);
    EXPECT_NE(hashOf(absent), hashOf(empty));
    // Replaces the closing brace of the bare message with the extra key. An empty list is written
    // as [], and only an absent one is left out, so the difference survives encoding.
    EXPECT_EQ(encodeJSON(empty), kBareMessage.substr(0, kBareMessage.size() - 1) + R"(,"medias":[]})");
}

}  // namespace
