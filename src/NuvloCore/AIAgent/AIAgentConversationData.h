#pragma once

// An AI agent conversation and its messages. A message's visible content is a list of action
// cards (ActionCard.h) made of card elements (CardElement.h).

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "NuvloCore/AIAgent/ActionCard.h"
#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Image/RGBAImage.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core {

struct AIAgentConversationSession {
    enum class ConversationType { workspace, admin };

    struct Message {
        using ActionCard = nuvlo::core::ActionCard;

        enum class AuthorType { user, system, assistant };
        enum class MessageType { chat, form };
        enum class CardVersion { v1 };
        // Generation state: the agent is still producing a generating message.
        enum class Status { generating, done, error };

        // One attached image: its URL, or an image that exists only on this machine (a capture
        // not uploaded yet), compared and hashed by identity. Coded as one bare JSON string; an
        // in-memory image is written as the empty string.
        struct Media {
            using Image = SharedRGBAImage;

            // Cases in order: url, image.
            std::variant<std::string, Image> value;

            static Media url(std::string text) { return {std::move(text)}; }
            static Media image(Image image) { return {std::move(image)}; }

            bool operator==(const Media&) const = default;
            std::size_t hashValue() const { return hashValues(value); }
        };

        // Uploaded images handed to the message constructors: their URLs in order, and the text
        // recognised in each, keyed by URL. Never coded.
        struct OCRPayload {
            std::vector<std::string> medias;
            std::map<std::string, std::string> ocrs;

            bool operator==(const OCRPayload&) const = default;
        };

        std::string messageID;
        CardVersion cardVersion = CardVersion::v1;
        AuthorType authorType = AuthorType::user;
        MessageType messageType = MessageType::chat;
        std::vector<ActionCard> actionCards;
        std::string replyToMessageID;  // the client's own messages carry their own messageID here
        std::string text;
        std::string createAt;  // kept exactly as received and never parsed; the service's paging cursor
        Status status = Status::done;
        std::optional<std::string> conversationID;
        std::optional<std::string> source;
        std::optional<std::vector<Media>> medias;
        std::optional<std::map<std::string, std::string>> ocrs;

        const std::string& id() const noexcept { return messageID; }

        // The client's own messages: a fresh messageID that is also replyToMessageID, card
        // version v1, type Chat, an empty createAt, no conversation, and `source` as given.
        // Medias and ocrs are always present: the payload's URLs and map, or empty.

        // A user's message showing the given cards, with the payload's images (a capture's
        // local preview).
        static Message fromUserCards(std::vector<ActionCard> actionCards, Status status,
                                     std::optional<std::string> source,
                                     std::optional<OCRPayload> ocrPayload = std::nullopt);
        // A user's message with no cards and no text, done, carrying the payload's images (a
        // capture as it is sent).
        static Message fromPayload(std::optional<std::string> source, std::optional<OCRPayload> ocrPayload);
        // A user's typed text: `text` unchanged, shown on one card in which each line feed is
        // doubled so that the lines stay apart.
        static Message fromUserText(std::string text, Status status, std::optional<std::string> source,
                                    std::optional<OCRPayload> ocrPayload = std::nullopt);
        // A system notice showing the given cards, done, with no images.
        static Message fromSystemCards(std::vector<ActionCard> systemCards, std::optional<std::string> source);
        // A system notice: `systemText` as the text and on one card on the left, filled, done.
        static Message fromSystemText(std::string systemText, std::optional<std::string> source);

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("messageId", &Message::messageID),
                              required("cardVersion", &Message::cardVersion),
                              required("author", &Message::authorType),
                              required("messageType", &Message::messageType),
                              required("actionCards", &Message::actionCards),
                              required("replyToMessageId", &Message::replyToMessageID),
                              required("text", &Message::text),
                              required("createAt", &Message::createAt),
                              required("status", &Message::status),
                              optional("conversationId", &Message::conversationID),
                              optional("source", &Message::source),
                              optional("medias", &Message::medias),
                              optional("ocrs", &Message::ocrs)};
        }
        bool operator==(const Message&) const = default;
    };

    std::string conversationID;
    std::string agent;
    std::string agentConfigID;
    std::vector<Message> messages;  // in the order received
    std::optional<ConversationType> conversationType;

    const std::string& id() const noexcept { return conversationID; }

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("conversationId", &AIAgentConversationSession::conversationID),
                          required("agent", &AIAgentConversationSession::agent),
                          required("agentConfigId", &AIAgentConversationSession::agentConfigID),
                          required("messages", &AIAgentConversationSession::messages),
                          optional("conversationType", &AIAgentConversationSession::conversationType)};
    }
    bool operator==(const AIAgentConversationSession&) const = default;
};

}  // namespace nuvlo::core
template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::AIAgentConversationSession::ConversationType> {
    using T = nuvlo::core::AIAgentConversationSession::ConversationType;
    static constexpr std::string_view typeName = "ConversationType";
    static constexpr std::array cases{std::pair{T::workspace, std::string_view("workspace")},
                                      std::pair{T::admin, std::string_view("admin")}};
};

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::AIAgentConversationSession::Message::AuthorType> {
    using T = nuvlo::core::AIAgentConversationSession::Message::AuthorType;
    static constexpr std::string_view typeName = "AuthorType";
    static constexpr std::array cases{std::pair{T::user, std::string_view("user")},
                                      std::pair{T::system, std::string_view("system")},
                                      std::pair{T::assistant, std::string_view("assistant")}};
};

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::AIAgentConversationSession::Message::MessageType> {
    using T = nuvlo::core::AIAgentConversationSession::Message::MessageType;
    static constexpr std::string_view typeName = "MessageType";
    static constexpr std::array cases{std::pair{T::chat, std::string_view("Chat")},
                                      std::pair{T::form, std::string_view("Form")}};
};

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::AIAgentConversationSession::Message::CardVersion> {
    using T = nuvlo::core::AIAgentConversationSession::Message::CardVersion;
    static constexpr std::string_view typeName = "CardVersion";
    static constexpr std::array cases{std::pair{T::v1, std::string_view("v1")}};
};

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::AIAgentConversationSession::Message::Status> {
    using T = nuvlo::core::AIAgentConversationSession::Message::Status;
    static constexpr std::string_view typeName = "Status";
    static constexpr std::array cases{std::pair{T::generating, std::string_view("generating")},
                                      std::pair{T::done, std::string_view("done")},
                                      std::pair{T::error, std::string_view("error")}};
};

NUVLO_DECLARE_CODER(nuvlo::core::AIAgentConversationSession);
NUVLO_DECLARE_CODER(nuvlo::core::AIAgentConversationSession::Message);
NUVLO_DECLARE_CODER(nuvlo::core::AIAgentConversationSession::Message::Media);
NUVLO_STD_HASH(nuvlo::core::AIAgentConversationSession);
NUVLO_STD_HASH(nuvlo::core::AIAgentConversationSession::Message);
