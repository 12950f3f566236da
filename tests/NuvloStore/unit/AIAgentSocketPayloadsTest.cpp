/*
 * Checks the JSON that the agent socket exchanges, in both directions and without opening a
 * socket. The payload tests encode values, compare the exact text and decode some of it back,
 * while the wire tests feed hand-written acknowledgement and event arrays to the functions that
 * read them. Both groups draw on builders for complete agent and message records, so a test can
 * set a whole record beside one with missing keys and show that a single bad record fails the
 * entire decode.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <string>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloStore/AIAgentSocket/AIAgentSocketPayloads.h"
#include "NuvloStore/AIAgentSocket/AIAgentSocketWire.h"

namespace {

using namespace nuvlo::store;
using nuvlo::core::coding::decodeJSON;
using nuvlo::core::coding::DecodingError;
using nuvlo::core::coding::DecodingErrorKind;
using nuvlo::core::coding::encodeJSON;
namespace json = boost::json;

// A whole agent record as the service sends it; only its configuration ID varies.
std::string agentJSON(const std::string& agentConfigID) {
    // Adjacent literals join before the + operators run, so the ID lands between the quote that
    // ends the last literal and the quote that opens the next one. It is inserted without escaping
    // and must hold no quotes or backslashes.
    return R"({"agent":"capture","version":1,"isPublished":true,"handleParsingError":false,"workMode":"chat",)"
           R"("displayName":"Capture","role":"r","capability":"c","constraints":"none","enableChatHistory":true,)"
           R"("toolInstruction":"","tools":[],"temperature":0.2,"useChatAPI":true,"model":"m",)"
           R"("formatInstruction":"","singlePromptFormatInstruction":"","userId":"u1","appName":"Capture",)"
           R"("appDescription":"","category":"normal_agent","maxIterations":5,"earlyStoppingMethod":"force",)"
           R"("agentConfigId":")" + agentConfigID + R"("})";
}

// A whole assistant message with one text card, its keys in the order the encoder writes them.
std::string messageJSON(const std::string& messageID) {
    // The pieces that contain the link text use the x delimiter because the link ends in a
    // parenthesis followed by a quote, which would close a plain raw string early.
    return R"({"messageId":")" + messageID + R"(","cardVersion":"v1","author":"assistant","messageType":"Chat",)"
           R"("actionCards":[{"id":"K1","args":{"direction":"left","fulfill":true},)"
           R"x("elements":[{"id":"E1","type":"text","args":{"text":"[Post](https://h/w/p)"}}]}],)x"
           R"x("replyToMessageId":"R1","text":"[Post](https://h/w/p)","createAt":"2024-01-01T00:00:00.000Z",)x"
           R"("status":"done","conversationId":"c1"})";
}

TEST(AIAgentSocketPayloads, EncodeWithTheirWireKeys) {
    StartConversationPayload start{"w1", "m1", "a1", {{"g1", "Team", StartConversationPayload::Channel::ChannelType::team},
                                                      {"g2", "Mine", StartConversationPayload::Channel::ChannelType::personal}}};
    // The same text is decoded to build the payload and expected again inside the encoded result,
    // so the message record has to survive decoding and encoding byte for byte.
    const std::string messageText = messageJSON("M");
    NewMessagePayload message{"c1", decodeJSON<ConversationMessageRecord>(messageText), ConversationTypeRecord::workspace,
                              "w1", "g1", "m1", true};
    // Each pair holds the encoded text and the expected text. They are compared as strings, so key
    // order counts, and so does leaving a key out: the first list request has no until and no
    // conversation ID, and its JSON carries only limit and type instead of nulls.
    const std::pair<std::string, std::string> cases[] = {
        {encodeJSON(EmptyData{}), "{}"},
        {encodeJSON(start),
         R"({"workspaceId":"w1","memberId":"m1","agentConfigId":"a1","channels":[{"id":"g1","name":"Team","type":"team"},{"id":"g2","name":"Mine","type":"personal"}]})"},
        {encodeJSON(ConversationConfig{"c1"}), R"({"conversationId":"c1"})"},
        {encodeJSON(ListConversationMessagesConfig{std::nullopt, 20, std::nullopt, ListConversationMessagesConfig::ListType::chat}),
         R"({"limit":20,"type":"chat"})"},
        {encodeJSON(ListConversationMessagesConfig{"2024-01-01T00:00:00Z", 5, "c1", ListConversationMessagesConfig::ListType::capture}),
         R"({"until":"2024-01-01T00:00:00Z","limit":5,"conversationId":"c1","type":"capture"})"},
        // The message nests in its own format; the group travels under channel keys.
        {encodeJSON(message),
         R"({"conversationId":"c1","message":)" + messageText +
             R"(,"conversationType":"workspace","workspaceId":"w1","channelId":"g1","memberId":"m1","isTeamChannel":true})"},
        {encodeJSON(ExecuteToolConfigPayload{"t1", "input"}), R"({"toolConfigId":"t1","toolInput":"input"})"},
    };
    for (const auto& [encoded, expected] : cases) EXPECT_EQ(encoded, expected);
    // Reading the encoder's own output back shows that both directions use the same keys. The
    // nested channels and the nested message take part in the comparison.
    EXPECT_EQ(decodeJSON<StartConversationPayload>(encodeJSON(start)), start);
    EXPECT_EQ(decodeJSON<NewMessagePayload>(encodeJSON(message)), message);
}

TEST(AIAgentSocketPayloads, DecodingFailsAsAWhole) {
    struct Case {
        const char* what;
        // The decode is wrapped in a function so that it runs inside the loop's try block. Called
        // while the table is being built, the first exception would end the test before any case
        // was checked.
        std::function<void()> decode;
        DecodingErrorKind kind;
    };
    // The kinds separate three failures: a string that names no enumerator is dataCorrupted, a
    // value of the wrong JSON type is typeMismatch, and an absent key is keyNotFound. "Chat" is
    // refused although "chat" is valid, so enumerator names are matched by case.
    const Case cases[] = {
        {"unknown channel type",
         [] { decodeJSON<StartConversationPayload>(R"({"workspaceId":"w","memberId":"m","agentConfigId":"a","channels":[{"id":"g","name":"n","type":"shared"}]})"); },
         DecodingErrorKind::dataCorrupted},
        {"unknown list type", [] { decodeJSON<ListConversationMessagesConfig>(R"({"limit":1,"type":"Chat"})"); },
         DecodingErrorKind::dataCorrupted},
        {"limit as text", [] { decodeJSON<ListConversationMessagesConfig>(R"({"limit":"1","type":"chat"})"); },
         DecodingErrorKind::typeMismatch},
        {"reply without replyToMessageId", [] { decodeJSON<MessageResponseData>(R"({"messages":[]})"); },
         DecodingErrorKind::keyNotFound},
        {"unit without results, even for an optional result",
         [] { decodeJSON<SocketResponseUnit<std::optional<std::string>>>(R"({"result":null})"); },
         DecodingErrorKind::keyNotFound},
    };
    for (const auto& c : cases) {
        try {
            c.decode();
            ADD_FAILURE() << c.what << ": decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.what;
        }
    }
    // With an optional result the key must be there, and its value may be null.
    EXPECT_EQ(decodeJSON<SocketResponseUnit<std::optional<std::string>>>(R"({"results":null})").results, std::nullopt);
    // Optional request keys may be missing or null.
    EXPECT_EQ(decodeJSON<ListConversationMessagesConfig>(R"({"until":null,"limit":3,"type":"memory"})"),
              (ListConversationMessagesConfig{std::nullopt, 3, std::nullopt, ListConversationMessagesConfig::ListType::memory}));
}

TEST(AIAgentSocketPayloads, EventNamesAndTheirOnlyReadings) {
    // The names match their enumerators except for the last one: clearMessages travels as
    // clearConversation. Renaming an enumerator must therefore leave the wire name alone.
    const std::pair<SocketEvent, std::string_view> names[] = {
        {SocketEvent::listPublishedAgentConfigs, "listPublishedAgentConfigs"},
        {SocketEvent::startConversationInWorkspace, "startConversationInWorkspace"},
        {SocketEvent::syncConversation, "syncConversation"},
        {SocketEvent::listConversationMessages, "listConversationMessages"},
        {SocketEvent::newMessage, "newMessage"},
        {SocketEvent::executeToolConfig, "executeToolConfig"},
        {SocketEvent::clearMessages, "clearConversation"},
    };
    // Both directions are checked for every pair, so the name lookup has to be the exact inverse
    // of eventName().
    for (const auto& [event, name] : names) {
        EXPECT_EQ(eventName(event), name);
        EXPECT_EQ(socketEventNamed(name), event);
    }
    // The enumerator's own spelling is not a wire name, and a wrong capital is not forgiven. An
    // unknown name gives nullopt rather than an exception.
    EXPECT_EQ(socketEventNamed("clearMessages"), std::nullopt);
    EXPECT_EQ(socketEventNamed("NewMessage"), std::nullopt);
    EXPECT_EQ(nuvlo::core::coding::rawValue(IntergrationType::github), "github");
    EXPECT_EQ(nuvlo::core::coding::rawValue(IntergrationType::notion), "notion");
}

TEST(AIAgentSocketWire, RequestsCarryOnePayloadUnderArguments) {
    // A request is an array with one unit, whose arguments array holds the payload as its only
    // element. An empty payload still takes its place there as {}, so the arguments array is not
    // left empty.
    EXPECT_EQ(nuvlo::core::coding::serializeJSON(requestItems(EmptyData{})), R"([{"arguments":[{}]}])");
    EXPECT_EQ(nuvlo::core::coding::serializeJSON(requestItems(ConversationConfig{"c1"})),
              R"([{"arguments":[{"conversationId":"c1"}]}])");
}

// Malformed text, or a top-level value that is not an array, throws here, so a slip in a test
// literal does not pass for a result of the reader under test.
json::array ack(const std::string& text) { return json::parse(text).as_array(); }

TEST(AIAgentSocketWire, PicksEachResultFromTheFirstUnit) {
    // The results here are a list of lists, [[A, B], [C]]. The reader takes only the first inner
    // list, so two agents come back, B sits at index 1 and C is dropped.
    const auto agents = agentsFromAcknowledgement(ack(R"([{"results":[[)" + agentJSON("A") + "," + agentJSON("B") +
                                                      "],[" + agentJSON("C") + "]]}]"));
    // Indexing below needs two elements, so a wrong size must end the test here.
    ASSERT_EQ(agents.size(), 2u);
    EXPECT_EQ(agents[1].agentConfigID, "B");
    // A unit without results and an acknowledgement without units both read as no agents, not as
    // an error.
    EXPECT_TRUE(agentsFromAcknowledgement(ack(R"([{"results":[]}])")).empty());
    EXPECT_TRUE(agentsFromAcknowledgement(ack("[]")).empty());

    // With two conversations in the results the first ID wins. An empty result list or an empty
    // array gives nullopt.
    EXPECT_EQ(conversationIDFromAcknowledgement(ack(R"([{"results":[{"conversationId":"c1"},{"conversationId":"c2"}]}])")), "c1");
    EXPECT_EQ(conversationIDFromAcknowledgement(ack(R"([{"results":[]}])")), std::nullopt);
    EXPECT_EQ(conversationIDFromAcknowledgement(ack("[]")), std::nullopt);

    EXPECT_EQ(toolReplyFromAcknowledgement(ack(R"([{"results":["a","b"]}])")), "a");
    // No reply reads as an empty string and not as nullopt, so a caller cannot tell it from a tool
    // that answered with empty text.
    EXPECT_EQ(toolReplyFromAcknowledgement(ack(R"([{"results":[]}])")), "");

    const auto messages = messagesFromAcknowledgement(
        ack(R"([{"results":[{"messages":[)" + messageJSON("1") + "," + messageJSON("2") + "]}]}]"));
    ASSERT_TRUE(messages);
    ASSERT_EQ(messages->size(), 2u);
    EXPECT_EQ(messages->at(1).messageID, "2");
    // A missing result is nullopt here, which stays distinct from a result whose message list is
    // empty.
    EXPECT_EQ(messagesFromAcknowledgement(ack(R"([{"results":[]}])")), std::nullopt);
    const auto conversation = conversationFromAcknowledgement(ack(
        R"([{"results":[{"conversationId":"c1","agent":"capture","agentConfigId":"A","messages":[)" + messageJSON("1") +
        R"(],"conversationType":"admin"}]}])"));
    ASSERT_TRUE(conversation);
    EXPECT_EQ(conversation->conversationID, "c1");
    EXPECT_EQ(conversation->conversationType, ConversationTypeRecord::admin);
    EXPECT_EQ(conversation->messages.at(0).messageID, "1");

    // For this reader the results value is the answer itself, a plain string, and not a list to
    // pick from. The template argument decides how it is decoded.
    EXPECT_EQ(newMessageResultFromAcknowledgement<std::string>(ack(R"x([{"results":"[Post](https://h/w/p)"}])x")),
              "[Post](https://h/w/p)");
    try {
        // Without a unit there is nothing to decode into the requested type, so this reader throws
        // SocketError where the agent and conversation ID readers return an empty value.
        newMessageResultFromAcknowledgement<std::string>(ack("[]"));
        ADD_FAILURE() << "no unit accepted";
    } catch (const SocketError& error) {
        EXPECT_STREQ(error.what(), "Socket response is not an array or has no items.");
    }
}

TEST(AIAgentSocketWire, ATimeOutAndOtherShapesAreDecodingErrors) {
    // All these texts are valid JSON arrays, so ack() accepts them and the failure comes from
    // decoding the units. In the last case agent A is complete, but B has only its ID, and its
    // absent keys fail the list with keyNotFound.
    const std::pair<std::string, DecodingErrorKind> cases[] = {
        {R"(["NO ACK"])", DecodingErrorKind::typeMismatch},   // what a time-out hands over
        {R"([{"result":[]}])", DecodingErrorKind::keyNotFound},
        {R"([{"results":"text"}])", DecodingErrorKind::typeMismatch},
        {R"([{"results":[[]]},{"results":7}])", DecodingErrorKind::typeMismatch},  // later units are decoded too
        // One agent that is not a whole record fails the list.
        {R"([{"results":[[)" + agentJSON("A") + R"(,{"agentConfigId":"B"}]]}])", DecodingErrorKind::keyNotFound},
    };
    for (const auto& [text, kind] : cases) {
        try {
            agentsFromAcknowledgement(ack(text));
            ADD_FAILURE() << text << ": decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), kind) << text;
        }
    }
}

TEST(AIAgentSocketWire, UpdateMessageKeepsAllUnitsOrFailsWhole) {
    // An event carries its data under arguments, not results, and no unit is singled out: both
    // come back in order, the second with its empty message list.
    const auto update = decodeUpdateMessage(ack(
        R"([{"arguments":[{"replyToMessageId":"r1","messages":[)" + messageJSON("a") +
        R"(]}]},{"arguments":[{"replyToMessageId":"r2","messages":[]}]}])"));
    ASSERT_EQ(update.units.size(), 2u);
    EXPECT_EQ(update.units[0].arguments[0].replyToMessageID, "r1");
    EXPECT_EQ(update.units[0].arguments[0].messages.at(0).messageID, "a");
    EXPECT_EQ(update.units[1].arguments[0].replyToMessageID, "r2");
    // The first text lacks replyToMessageId inside the arguments. The next one has the right
    // fields, but directly in the unit without the arguments array around them.
    EXPECT_THROW(decodeUpdateMessage(ack(R"([{"arguments":[{"messages":[]}]}])")), DecodingError);
    EXPECT_THROW(decodeUpdateMessage(ack(R"([{"replyToMessageId":"r","messages":[]}])")), DecodingError);
    // A message that is not a whole record fails the event.
    EXPECT_THROW(decodeUpdateMessage(ack(R"([{"arguments":[{"replyToMessageId":"r","messages":[{"messageId":"a"}]}]}])")),
                 DecodingError);
}

}  // namespace
