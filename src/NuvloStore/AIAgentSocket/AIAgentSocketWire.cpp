/*
 * Unwraps acknowledgements and server events into the values callers want. The acknowledgement
 * readers decode every unit first, then move out the first entry of the first unit, so a malformed
 * later unit still makes the call throw.
 */
#include "NuvloStore/AIAgentSocket/AIAgentSocketWire.h"

namespace nuvlo::store {

// Two layers of list are removed: [{"results": [[a, b], [c]]}] gives a and b, and c is dropped.
// The moves are fine because units is a local about to be destroyed.
std::vector<AgentRecord> agentsFromAcknowledgement(const boost::json::array& items) {
    auto units = decodeAcknowledgement<std::vector<std::vector<AgentRecord>>>(items);
    if (units.empty() || units.front().results.empty()) return {};
    return std::move(units.front().results.front());
}

// [{"results": [{"conversationId": "c1"}]}] gives "c1"; [] and [{"results": []}] both give
// nothing.
std::optional<std::string> conversationIDFromAcknowledgement(const boost::json::array& items) {
    auto units = decodeAcknowledgement<std::vector<ConversationConfig>>(items);
    if (units.empty() || units.front().results.empty()) return std::nullopt;
    return std::move(units.front().results.front().conversationID);
}

std::optional<ConversationSessionRecord> conversationFromAcknowledgement(const boost::json::array& items) {
    auto units = decodeAcknowledgement<std::vector<ConversationSessionRecord>>(items);
    if (units.empty() || units.front().results.empty()) return std::nullopt;
    return std::move(units.front().results.front());
}

// An engaged but empty list means the entry was there and held no messages; nullopt means there
// was no entry.
std::optional<std::vector<ConversationMessageRecord>> messagesFromAcknowledgement(const boost::json::array& items) {
    auto units = decodeAcknowledgement<std::vector<ListConversationMessagesResponseData>>(items);
    if (units.empty() || units.front().results.empty()) return std::nullopt;
    return std::move(units.front().results.front().messages);
}

// An empty reply and a missing one look the same to the caller.
std::string toolReplyFromAcknowledgement(const boost::json::array& items) {
    auto units = decodeAcknowledgement<std::vector<std::string>>(items);
    if (units.empty() || units.front().results.empty()) return {};
    return std::move(units.front().results.front());
}

// Keeps every unit, unlike the acknowledgement readers.
UpdateMessage decodeUpdateMessage(const boost::json::array& items) {
    return {core::coding::decodeValue<std::vector<SocketMessageResponseUnit<MessageResponseData>>>(items)};
}

}  // namespace nuvlo::store
