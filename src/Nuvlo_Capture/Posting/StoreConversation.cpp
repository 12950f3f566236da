#include "Nuvlo_Capture/Posting/StoreConversation.h"

#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketClient.h"
#include "NuvloStore/Store/NuvloStoreSendAIMessage.h"

namespace nuvlo::capture {

std::optional<core::UserInfo> StoreConversation::signedInUser() const {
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
    if (found == conversations.end() || !found->second.data()) return false;
    store_.aiAgentState.modify([&](store::AIAgentState& state) {
        state.conversationMessages[agentConfigID].mutateData(change);
    });
    return true;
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
