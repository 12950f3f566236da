#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <string>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloStore/AIAgentSocket/AIAgentSocketPayloads.h"
#include "NuvloStore/AIAgentSocket/AIAgentSocketWire.h"

namespace {

using namespace nuvlo::aiagentsocket;
using nuvlo::coding::decodeJSON;
using nuvlo::coding::DecodingError;
using nuvlo::coding::DecodingErrorKind;
using nuvlo::coding::encodeJSON;
namespace json = boost::json;

TEST(AIAgentSocketPayloads, EncodeWithTheirWireKeys) {
    StartConversationPayload start{"w1", "m1", "a1", {{"g1", "Team", StartConversationPayload::Channel::ChannelType::team},
                                                      {"g2", "Mine", StartConversationPayload::Channel::ChannelType::personal}}};
    NewMessagePayload message{"c1", json::parse(R"({"messageId":"M"})"), "workspace", "w1", "g1", "m1", true};
    const std::pair<std::string, std::string> cases[] = {
        {encodeJSON(EmptyData{}), "{}"},
        {encodeJSON(start),
         R"({"workspaceId":"w1","memberId":"m1","agentConfigId":"a1","channels":[{"id":"g1","name":"Team","type":"team"},{"id":"g2","name":"Mine","type":"personal"}]})"},
        {encodeJSON(ConversationConfig{"c1"}), R"({"conversationId":"c1"})"},
        {encodeJSON(ListConversationMessagesConfig{std::nullopt, 20, std::nullopt, ListConversationMessagesConfig::ListType::chat}),
         R"({"limit":20,"type":"chat"})"},
        {encodeJSON(ListConversationMessagesConfig{"2024-01-01T00:00:00Z", 5, "c1", ListConversationMessagesConfig::ListType::capture}),
         R"({"until":"2024-01-01T00:00:00Z","limit":5,"conversationId":"c1","type":"capture"})"},
        // The group travels under channel keys.
        {encodeJSON(message),
         R"({"conversationId":"c1","message":{"messageId":"M"},"conversationType":"workspace","workspaceId":"w1","channelId":"g1","memberId":"m1","isTeamChannel":true})"},
        {encodeJSON(ExecuteToolConfigPayload{"t1", "input"}), R"({"toolConfigId":"t1","toolInput":"input"})"},
    };
    for (const auto& [encoded, expected] : cases) EXPECT_EQ(encoded, expected);
    EXPECT_EQ(decodeJSON<StartConversationPayload>(encodeJSON(start)), start);
    EXPECT_EQ(decodeJSON<NewMessagePayload>(encodeJSON(message)), message);
}

TEST(AIAgentSocketPayloads, DecodingFailsAsAWhole) {
    struct Case {
        const char* what;
        std::function<void()> decode;
        DecodingErrorKind kind;
    };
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
    const std::pair<SocketEvent, std::string_view> names[] = {
        {SocketEvent::listPublishedAgentConfigs, "listPublishedAgentConfigs"},
        {SocketEvent::startConversationInWorkspace, "startConversationInWorkspace"},
        {SocketEvent::syncConversation, "syncConversation"},
        {SocketEvent::listConversationMessages, "listConversationMessages"},
        {SocketEvent::newMessage, "newMessage"},
        {SocketEvent::executeToolConfig, "executeToolConfig"},
        {SocketEvent::clearMessages, "clearConversation"},
    };
    for (const auto& [event, name] : names) {
        EXPECT_EQ(eventName(event), name);
        EXPECT_EQ(socketEventNamed(name), event);
    }
    EXPECT_EQ(socketEventNamed("clearMessages"), std::nullopt);
    EXPECT_EQ(socketEventNamed("NewMessage"), std::nullopt);
    EXPECT_EQ(nuvlo::coding::rawValue(IntergrationType::github), "github");
    EXPECT_EQ(nuvlo::coding::rawValue(IntergrationType::notion), "notion");
}

TEST(AIAgentSocketWire, RequestsCarryOnePayloadUnderArguments) {
    EXPECT_EQ(nuvlo::coding::serializeJSON(requestItems(EmptyData{})), R"([{"arguments":[{}]}])");
    EXPECT_EQ(nuvlo::coding::serializeJSON(requestItems(ConversationConfig{"c1"})),
              R"([{"arguments":[{"conversationId":"c1"}]}])");
}

json::array ack(const char* text) { return json::parse(text).as_array(); }

TEST(AIAgentSocketWire, PicksEachResultFromTheFirstUnit) {
    const auto agents = agentsFromAcknowledgement(ack(R"([{"results":[[{"agentConfigId":"A"},{"agentConfigId":"B"}],[{"agentConfigId":"C"}]]}])"));
    ASSERT_EQ(agents.size(), 2u);
    EXPECT_EQ(agents[1].at("agentConfigId"), "B");
    EXPECT_TRUE(agentsFromAcknowledgement(ack(R"([{"results":[]}])")).empty());
    EXPECT_TRUE(agentsFromAcknowledgement(ack("[]")).empty());

    EXPECT_EQ(conversationIDFromAcknowledgement(ack(R"([{"results":[{"conversationId":"c1"},{"conversationId":"c2"}]}])")), "c1");
    EXPECT_EQ(conversationIDFromAcknowledgement(ack(R"([{"results":[]}])")), std::nullopt);
    EXPECT_EQ(conversationIDFromAcknowledgement(ack("[]")), std::nullopt);

    EXPECT_EQ(toolReplyFromAcknowledgement(ack(R"([{"results":["a","b"]}])")), "a");
    EXPECT_EQ(toolReplyFromAcknowledgement(ack(R"([{"results":[]}])")), "");

    const auto messages = messagesFromAcknowledgement(ack(R"([{"results":[{"messages":[{"messageId":"1"},{"messageId":"2"}]}]}])"));
    ASSERT_TRUE(messages);
    EXPECT_EQ(messages->size(), 2u);
    EXPECT_EQ(messagesFromAcknowledgement(ack(R"([{"results":[]}])")), std::nullopt);
    EXPECT_EQ(conversationFromAcknowledgement(ack(R"([{"results":[{"conversationId":"c1"}]}])"))->at("conversationId"), "c1");

    EXPECT_EQ(newMessageResultFromAcknowledgement<std::string>(ack(R"x([{"results":"[Post](https://h/w/p)"}])x")),
              "[Post](https://h/w/p)");
    try {
        newMessageResultFromAcknowledgement<std::string>(ack("[]"));
        ADD_FAILURE() << "no unit accepted";
    } catch (const SocketError& error) {
        EXPECT_STREQ(error.what(), "Socket response is not an array or has no items.");
    }
}

TEST(AIAgentSocketWire, ATimeOutAndOtherShapesAreDecodingErrors) {
    const std::pair<const char*, DecodingErrorKind> cases[] = {
        {R"(["NO ACK"])", DecodingErrorKind::typeMismatch},   // what a time-out hands over
        {R"([{"result":[]}])", DecodingErrorKind::keyNotFound},
        {R"([{"results":"text"}])", DecodingErrorKind::typeMismatch},
        {R"([{"results":[[]]},{"results":7}])", DecodingErrorKind::typeMismatch},  // later units are decoded too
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
    const auto update = decodeUpdateMessage(ack(
        R"([{"arguments":[{"replyToMessageId":"r1","messages":[{"messageId":"a"}]}]},{"arguments":[{"replyToMessageId":"r2","messages":[]}]}])"));
    ASSERT_EQ(update.units.size(), 2u);
    EXPECT_EQ(update.units[0].arguments[0].replyToMessageID, "r1");
    EXPECT_EQ(update.units[1].arguments[0].replyToMessageID, "r2");
    EXPECT_THROW(decodeUpdateMessage(ack(R"([{"arguments":[{"messages":[]}]}])")), DecodingError);
    EXPECT_THROW(decodeUpdateMessage(ack(R"([{"replyToMessageId":"r","messages":[]}])")), DecodingError);
}

}  // namespace
