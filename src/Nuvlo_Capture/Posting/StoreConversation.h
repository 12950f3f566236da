#pragma once

// The capture queue's view of the workspace store: the store's signed-in user, its AI agent
// socket, the conversations of its AI state and its send action.

#include "Nuvlo_Capture/Posting/CaptureConversationStore.h"

namespace nuvlo::store {
class NuvloStore;
}

namespace nuvlo::capture {

class StoreConversation final : public CaptureConversationStore {
public:
    // `store` must outlive this object.
    explicit StoreConversation(store::NuvloStore& store) : store_(store) {}

    std::optional<core::UserInfo> signedInUser() const override;
    bool isAIAgentSocketConnected() const override;
    Messages messages(const std::string& agentConfigID) const override;
    bool mutateMessages(const std::string& agentConfigID,
                        const std::function<void(std::vector<Message>&)>& change) override;
    QCoro::Task<std::vector<Message>> recentMessages(std::string agentConfigID) override;
    runtime::ChangeSignal& changed() override;
    QCoro::Task<std::string> sendAIMessage(Message message, std::string agentConfigID, ConversationType conversationType,
                                           std::string workspaceID, std::string groupID, std::string memberID,
                                           bool isTeamGroup) override;

private:
    store::NuvloStore& store_;
};

}  // namespace nuvlo::capture
