/*
 * Defines the message shapes on both sides of the AI agent socket. A request payload is encoded
 * from its codingFields and wrapped under "arguments" by requestItems; the answer comes back as a
 * list of SocketResponseUnit, whose "results" type depends on the request. Server events arrive as
 * SocketMessageResponseUnit lists instead and reach the owner as an IncomingMessage. The enum
 * texts and coder declarations follow the namespace, since they specialise or name things outside
 * it.
 */
#pragma once

// What travels over the AI agent socket: request payloads, the units that wrap acknowledgements
// and server events, the data of "updateMessage", and the event names.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloStore/AIAgentSocket/AIAgentRecords.h"

namespace nuvlo::store {

// The Socket.IO event of each request.
enum class SocketEvent {
    // The enumerators are not the wire names; eventName supplies those from a table that needs one
    // entry for each value here.
    listPublishedAgentConfigs,
    startConversationInWorkspace,
    syncConversation,
    listConversationMessages,
    newMessage,
    executeToolConfig,
    clearMessages,
};

std::string_view eventName(SocketEvent event) noexcept;
// Exactly the seven event names; anything else is nothing.
std::optional<SocketEvent> socketEventNamed(std::string_view name) noexcept;

// A payload with nothing to say. Through requestItems it still yields a full item, {"arguments":
// [{}]}, so the request keeps the same outer shape as the others.
struct EmptyData {
    static constexpr auto codingFields() { return std::tuple<>{}; }
    bool operator==(const EmptyData&) const = default;
};

// Opens a conversation for one member with one agent configuration, and sends the channels as
// records with name and type, not just as IDs.
struct StartConversationPayload {
    struct Channel {
        enum class ChannelType { personal, team };

        std::string id;
        std::string name;
        // Sent as the text "personal" or "team" from the EnumCases below; a channel built without
        // a type goes out as "team".
        ChannelType type = ChannelType::team;

        static constexpr auto codingFields() {
            using namespace nuvlo::core::coding;
            return std::tuple{required("id", &Channel::id), required("name", &Channel::name),
                              required("type", &Channel::type)};
        }
        bool operator==(const Channel&) const = default;
    };

    std::string workspaceID;
    std::string memberID;
    std::string agentConfigID;
    std::vector<Channel> channels;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("workspaceId", &StartConversationPayload::workspaceID),
                          required("memberId", &StartConversationPayload::memberID),
                          required("agentConfigId", &StartConversationPayload::agentConfigID),
                          required("channels", &StartConversationPayload::channels)};
    }
    bool operator==(const StartConversationPayload&) const = default;
};

// Also the entry type that conversationIDFromAcknowledgement decodes, so changing its key affects
// how the answer to starting a conversation is read.
struct ConversationConfig {
    std::string conversationID;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("conversationId", &ConversationConfig::conversationID)};
    }
    bool operator==(const ConversationConfig&) const = default;
};

// Selects a page of messages. The two optional fields may be left unset, while limit and type are
// part of every request.
struct ListConversationMessagesConfig {
    enum class ListType { chat, memory, capture };

    std::optional<std::string> until;
    // Has no sensible page size built in: the key is required, so a caller that leaves it alone
    // sends 0.
    std::int64_t limit = 0;
    std::optional<std::string> conversationID;
    ListType type = ListType::chat;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{optional("until", &ListConversationMessagesConfig::until),
                          required("limit", &ListConversationMessagesConfig::limit),
                          optional("conversationId", &ListConversationMessagesConfig::conversationID),
                          required("type", &ListConversationMessagesConfig::type)};
    }
    bool operator==(const ListConversationMessagesConfig&) const = default;
};

// Carries the message itself plus the place it was written from. The answer has no fixed type
// here: newMessageResultFromAcknowledgement reads it as whatever type the caller names.
struct NewMessagePayload {
    std::string conversationID;
    ConversationMessageRecord message;
    ConversationTypeRecord conversationType = ConversationTypeRecord::workspace;
    std::string workspaceID;
    std::string groupID;
    std::string memberID;
    bool isTeamGroup = false;

    // Two members travel under other words than their own: groupID as "channelId" and isTeamGroup
    // as "isTeamChannel". Deriving the keys from the member names would break the format.
    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("conversationId", &NewMessagePayload::conversationID),
                          required("message", &NewMessagePayload::message),
                          required("conversationType", &NewMessagePayload::conversationType),
                          required("workspaceId", &NewMessagePayload::workspaceID),
                          required("channelId", &NewMessagePayload::groupID),
                          required("memberId", &NewMessagePayload::memberID),
                          required("isTeamChannel", &NewMessagePayload::isTeamGroup)};
    }
    bool operator==(const NewMessagePayload&) const = default;
};

struct ExecuteToolConfigPayload {
    std::string toolConfigID;
    // One string as far as this layer is concerned; any structure inside it is for the caller to
    // encode beforehand.
    std::string toolInput;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("toolConfigId", &ExecuteToolConfigPayload::toolConfigID),
                          required("toolInput", &ExecuteToolConfigPayload::toolInput)};
    }
    bool operator==(const ExecuteToolConfigPayload&) const = default;
};

// One item of an acknowledgement.
template <class T>
struct SocketResponseUnit {
    // T is the whole value under "results", which is often a list itself. For agents it is a list
    // of lists, as in [{"results": [[a, b]]}], while for a tool reply it is a list of strings.
    T results;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("results", &SocketResponseUnit::results)};
    }
    bool operator==(const SocketResponseUnit&) const = default;
};

// One data item of a server event.
template <class T>
struct SocketMessageResponseUnit {
    // Always a list, even for a single value, and under the same key that requests use. An
    // "updateMessage" event looks like [{"arguments": [{"replyToMessageId": "m1", "messages":
    // []}]}], so its messages sit two lists deep.
    std::vector<T> arguments;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("arguments", &SocketMessageResponseUnit::arguments)};
    }
    bool operator==(const SocketMessageResponseUnit&) const = default;
};

// Ties a batch of messages to the message they answer. One event can hold several of these, since
// both the units and their arguments are lists.
struct MessageResponseData {
    std::string replyToMessageID;
    std::vector<ConversationMessageRecord> messages;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("replyToMessageId", &MessageResponseData::replyToMessageID),
                          required("messages", &MessageResponseData::messages)};
    }
    bool operator==(const MessageResponseData&) const = default;
};

// The list sits inside an object, so an answer with no messages, {"messages": []}, stays distinct
// from an answer with no entry at all; messagesFromAcknowledgement relies on that.
struct ListConversationMessagesResponseData {
    std::vector<ConversationMessageRecord> messages;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("messages", &ListConversationMessagesResponseData::messages)};
    }
    bool operator==(const ListConversationMessagesResponseData&) const = default;
};

// The server events handed to the owner.
struct UpdateMessage {
    std::vector<SocketMessageResponseUnit<MessageResponseData>> units;
};
using IncomingMessage = std::variant<UpdateMessage>;

enum class IntergrationType { github, notion };

}  // namespace nuvlo::store
// The specialisation has to be declared before anything instantiates EnumCases for this enum, so
// it comes ahead of the coder declarations. A new enumerator needs a pair here to have a text
// form.
template <>
struct nuvlo::core::coding::EnumCases<nuvlo::store::StartConversationPayload::Channel::ChannelType> {
    using E = nuvlo::store::StartConversationPayload::Channel::ChannelType;
    static constexpr std::string_view typeName = "ChannelType";
    static constexpr std::array cases{std::pair{E::personal, std::string_view("personal")},
                                      std::pair{E::team, std::string_view("team")}};
};

// These texts are the wire values of "type" in a listing request, so they can be changed only
// together with the server.
template <>
struct nuvlo::core::coding::EnumCases<nuvlo::store::ListConversationMessagesConfig::ListType> {
    using E = nuvlo::store::ListConversationMessagesConfig::ListType;
    static constexpr std::string_view typeName = "ListType";
    static constexpr std::array cases{std::pair{E::chat, std::string_view("chat")},
                                      std::pair{E::memory, std::string_view("memory")},
                                      std::pair{E::capture, std::string_view("capture")}};
};

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::store::IntergrationType> {
    using E = nuvlo::store::IntergrationType;
    static constexpr std::string_view typeName = "IntergrationType";
    static constexpr std::array cases{std::pair{E::github, std::string_view("github")},
                                      std::pair{E::notion, std::string_view("notion")}};
};

// Declared here and defined in the matching .cpp. A record that gains a declaration needs its
// definition there as well.
NUVLO_DECLARE_CODER(nuvlo::store::StartConversationPayload);
NUVLO_DECLARE_CODER(nuvlo::store::ConversationConfig);
NUVLO_DECLARE_CODER(nuvlo::store::ListConversationMessagesConfig);
NUVLO_DECLARE_CODER(nuvlo::store::NewMessagePayload);
NUVLO_DECLARE_CODER(nuvlo::store::ExecuteToolConfigPayload);
NUVLO_DECLARE_CODER(nuvlo::store::MessageResponseData);
NUVLO_DECLARE_CODER(nuvlo::store::ListConversationMessagesResponseData);
