/*
 * Answers conversation queries from the workspace store's current state and passes history
 * requests and sends on to the store and its agent socket. It keeps no copy of its own, so each
 * call sees the store as it is at that moment. Conversations are looked up by agent config ID, and
 * an ID without an entry gives a defined answer or an error, never a new entry.
 */
#include "Nuvlo_Capture/Posting/StoreConversation.h"

#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketClient.h"
#include "NuvloStore/Store/NuvloStoreSendAIMessage.h"

#include <stdexcept>

namespace nuvlo::capture {

std::optional<core::UserInfo> StoreConversation::signedInUser() const {
    // Two levels can be empty: the user info has no data yet, or its data holds no user. Both come
    // back as nullopt.
    const auto& user = store_.userInfo.get().data();
    return user ? *user : std::nullopt;
}

bool StoreConversation::isAIAgentSocketConnected() const {
    return store_.aiAgentSocket().status() == store::NuvloAIAgentSocketClient::Status::connected;
}

CaptureConversationStore::Messages StoreConversation::messages(const std::string& agentConfigID) const {
    const auto& conversations = store_.aiAgentState.get().conversationMessages;
    const auto found = conversations.find(agentConfigID);
    return found == conversations.end() ? Messages::notRequested() : found->second;
}

bool StoreConversation::mutateMessages(const std::string& agentConfigID,
                                       const std::function<void(std::vector<Message>&)>& change) {
    const auto& conversations = store_.aiAgentState.get().conversationMessages;
    const auto found = conversations.find(agentConfigID);
    // Checked before modify(), because operator[] there would create an entry for an unknown ID.
    if (found == conversations.end() || !found->second.data()) return false;
    store_.aiAgentState.modify([&](store::AIAgentState& state) {
        state.conversationMessages[agentConfigID].mutateData(change);
    });
    return true;
}

QCoro::Task<std::vector<CaptureConversationStore::Message>> StoreConversation::recentMessages(std::string agentConfigID) {
    const auto& ids = store_.aiAgentState.get().conversationIDs;
    const auto found = ids.find(agentConfigID);
    // Thrown inside the coroutine, so the caller meets it when awaiting the task, not at the call.
    if (found == ids.end() || found->second.empty()) throw std::runtime_error("the AI conversation has not started");
    store::ListConversationMessagesConfig request;
    request.limit = 200;
    // Copied before the co_await: `found` points into the store's state, which may change while
    // the request is suspended.
    request.conversationID = found->second;
    request.type = store::ListConversationMessagesConfig::ListType::chat;
    auto listing = store_.aiAgentSocket().listConversationMessages(std::move(request));
    std::vector<Message> messages = co_await std::move(listing);
    co_return messages;
}

runtime::ChangeSignal& StoreConversation::changed() {
    return store_.changed;
}

QCoro::Task<std::string> StoreConversation::sendAIMessage(Message message, std::string agentConfigID,
                                                          ConversationType conversationType, std::string workspaceID,
                                                          std::string groupID, std::string memberID, bool isTeamGroup) {
    auto sending = store_.sendAIMessage<std::string>(std::move(message), std::move(agentConfigID), conversationType,
                                                     std::move(workspaceID), std::move(groupID), std::move(memberID),
                                                     isTeamGroup);
    std::string reply = co_await std::move(sending);
    co_return reply;
}

}  // namespace nuvlo::capture
