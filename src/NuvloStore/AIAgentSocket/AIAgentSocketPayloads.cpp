/*
 * Translates between request events and their Socket.IO names through one table, so the two
 * directions cannot drift apart, and defines the record coders that the header declares.
 */
#include "NuvloStore/AIAgentSocket/AIAgentSocketPayloads.h"

#include "NuvloCore/Coding/Coder.h"

namespace nuvlo::store {

namespace {
// The wire name need not match the enumerator: clearMessages travels as "clearConversation". A new
// enumerator needs an entry here, or eventName gives an empty view for it.
constexpr std::array kEventNames{
    std::pair{SocketEvent::listPublishedAgentConfigs, std::string_view("listPublishedAgentConfigs")},
    std::pair{SocketEvent::startConversationInWorkspace, std::string_view("startConversationInWorkspace")},
    std::pair{SocketEvent::syncConversation, std::string_view("syncConversation")},
    std::pair{SocketEvent::listConversationMessages, std::string_view("listConversationMessages")},
    std::pair{SocketEvent::newMessage, std::string_view("newMessage")},
    std::pair{SocketEvent::executeToolConfig, std::string_view("executeToolConfig")},
    std::pair{SocketEvent::clearMessages, std::string_view("clearConversation")},
};
}  // namespace

// The views point at string literals, so a returned name stays valid for the life of the program.
std::string_view eventName(SocketEvent event) noexcept {
    for (const auto& [candidate, name] : kEventNames) {
        if (candidate == event) return name;
    }
    return {};
}

// The match is exact and case-sensitive: "clearConversation" gives clearMessages, while
// "clearMessages" gives nothing.
std::optional<SocketEvent> socketEventNamed(std::string_view name) noexcept {
    for (const auto& [event, candidate] : kEventNames) {
        if (candidate == name) return event;
    }
    return std::nullopt;
}

}  // namespace nuvlo::store
// These stand at global scope with full names, one for each NUVLO_DECLARE_CODER in the header.
NUVLO_DEFINE_RECORD_CODER(nuvlo::store::StartConversationPayload)
NUVLO_DEFINE_RECORD_CODER(nuvlo::store::ConversationConfig)
NUVLO_DEFINE_RECORD_CODER(nuvlo::store::ListConversationMessagesConfig)
NUVLO_DEFINE_RECORD_CODER(nuvlo::store::NewMessagePayload)
NUVLO_DEFINE_RECORD_CODER(nuvlo::store::ExecuteToolConfigPayload)
NUVLO_DEFINE_RECORD_CODER(nuvlo::store::MessageResponseData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::store::ListConversationMessagesResponseData)
