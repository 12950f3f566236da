/*
 * Builds the messages the client makes itself and codes their media entries. The factories differ
 * in author, cards, text and status, and all pass through localMessage, which fills the shared
 * fields. The Media coder maps between one JSON string and the URL alternative of the variant.
 */
#include "NuvloCore/AIAgent/AIAgentConversationData.h"

#include "NuvloCore/Coding/Coder.h"
#include "NuvloCore/Identifier.h"

namespace nuvlo::core {

using Message = AIAgentConversationSession::Message;

namespace {

// createAt and conversationID are not set here, so they keep their empty defaults.
Message localMessage(Message::AuthorType author, std::vector<ActionCard> actionCards, std::string text,
                     Message::Status status, std::optional<std::string> source,
                     const std::optional<Message::OCRPayload>& ocrPayload) {
    Message message;
    message.messageID = makeUUIDString();
    message.replyToMessageID = message.messageID;
    message.cardVersion = Message::CardVersion::v1;
    message.authorType = author;
    message.messageType = Message::MessageType::chat;
    message.actionCards = std::move(actionCards);
    message.text = std::move(text);
    message.status = status;
    message.source = std::move(source);
    // Both optionals are engaged even without a payload, so they hold empty containers rather than
    // nothing; the loop below also relies on medias being present.
    message.medias.emplace();
    message.ocrs.emplace();
    if (ocrPayload) {
        for (const auto& url : ocrPayload->medias) message.medias->push_back(Message::Media::url(url));
        // The map is taken whole; its keys are not checked against the URLs in medias.
        message.ocrs = ocrPayload->ocrs;
    }
    return message;
}

// "a\nb" becomes "a\n\nb". The reserve covers only the original size, so text with line feeds may
// grow the buffer.
std::string doublingLineFeeds(std::string_view text) {
    std::string doubled;
    doubled.reserve(text.size());
    for (const char c : text) {
        doubled += c;
        if (c == '\n') doubled += '\n';
    }
    return doubled;
}

}  // namespace

Message Message::fromUserCards(std::vector<ActionCard> actionCards, Status status, std::optional<std::string> source,
                               std::optional<OCRPayload> ocrPayload) {
    return localMessage(AuthorType::user, std::move(actionCards), {}, status, std::move(source), ocrPayload);
}

Message Message::fromPayload(std::optional<std::string> source, std::optional<OCRPayload> ocrPayload) {
    return localMessage(AuthorType::user, {}, {}, Status::done, std::move(source), ocrPayload);
}

Message Message::fromUserText(std::string text, Status status, std::optional<std::string> source,
                              std::optional<OCRPayload> ocrPayload) {
    // The cards are built in their own statement because the next one moves `text`, and argument
    // evaluation order is unspecified. Only the card gets doubled line feeds; the message text
    // keeps single ones.
    std::vector<ActionCard> cards{ActionCard::fromText(doublingLineFeeds(text))};
    return localMessage(AuthorType::user, std::move(cards), std::move(text), status, std::move(source), ocrPayload);
}

Message Message::fromSystemCards(std::vector<ActionCard> systemCards, std::optional<std::string> source) {
    return localMessage(AuthorType::system, std::move(systemCards), {}, Status::done, std::move(source), std::nullopt);
}

Message Message::fromSystemText(std::string systemText, std::optional<std::string> source) {
    // The card and its text element each get a fresh UUID, separate from the messageID made in
    // localMessage.
    ActionCard card{makeUUIDString(),
                    ActionCard::ActionCardArgs{.direction = ActionCard::ActionCardArgs::Direction::left, .fulfill = true},
                    {CardElement{CardElement::TextElement::withText(makeUUIDString(), systemText)}}};
    // `systemText` is moved only now, after the card above has read it.
    return localMessage(AuthorType::system, {std::move(card)}, std::move(systemText), Status::done, std::move(source),
                        std::nullopt);
}

}  // namespace nuvlo::core

namespace nuvlo::core::coding {

using Media = AIAgentConversationSession::Message::Media;

// Always a URL: nothing on the wire is an in-memory image.
Media Coder<Media>::decode(const ValueReader& reader) {
    // Checked before the string is read, so the error can name the JSON type actually found.
    if (!reader.json().is_string()) {
        reader.fail(DecodingErrorKind::typeMismatch,
                    "Expected to decode String but found " + std::string(jsonTypeName(reader.json())) + " instead.");
    }
    return Media::url(std::string(reader.string()));
}

// An in-memory image does not survive a round trip: get_if returns null for it, and decoding what
// is written instead yields the URL alternative.
boost::json::value Coder<Media>::encode(const Media& media) {
    if (const auto* url = std::get_if<std::string>(&media.value)) return boost::json::string(*url);
    return boost::json::string();
}

}  // namespace nuvlo::core::coding
