#pragma once

// What the capture queue needs of the workspace store: the signed-in user, whether the AI agent
// socket is connected, the messages of an agent configuration's conversation, the store's change
// signal and its AI send action. The workspace store provides it; tests use a fake.

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/AIAgent/AIAgentConversationData.h"
#include "NuvloCore/Workspace/UserInfo.h"
#include "NuvloRuntime/Published.h"
#include "OrvaneEssentials/Loadable.h"

namespace nuvlo::capture {

class CaptureConversationStore {
public:
    using Message = core::AIAgentConversationSession::Message;
    using ConversationType = core::AIAgentConversationSession::ConversationType;
    using Messages = orvane::essentials::Loadable<std::vector<Message>>;

    virtual ~CaptureConversationStore() = default;

    // The user the store's user state carries, whatever its load state.
    virtual std::optional<core::UserInfo> signedInUser() const = 0;
    // Whether the AI agent socket reports itself connected (no socket: not connected).
    virtual bool isAIAgentSocketConnected() const = 0;
    // The message-list state of the conversation kept under `agentConfigID`; not requested when
    // there is none.
    virtual Messages messages(const std::string& agentConfigID) const = 0;
    // Changes, in place, the messages that entry carries (Loadable::mutateData): nothing happens
    // when there is no entry or it carries no list. True when `change` ran.
    virtual bool mutateMessages(const std::string& agentConfigID, const std::function<void(std::vector<Message>&)>& change) = 0;
    // The newest messages of the conversation kept under `agentConfigID` as the service holds
    // them now (asked of it, not the copy held here, which also shows what was never sent).
    // Throws the store's errors when the service cannot be asked.
    virtual QCoro::Task<std::vector<Message>> recentMessages(std::string agentConfigID) = 0;
    // Fires after every change of the store.
    virtual runtime::ChangeSignal& changed() = 0;
    // Adds the message to the conversation kept under `agentConfigID`, sends it to the agent and
    // gives the agent's reply as text. Throws the store's error when it cannot send.
    virtual QCoro::Task<std::string> sendAIMessage(Message message, std::string agentConfigID, ConversationType conversationType,
                                                   std::string workspaceID, std::string groupID, std::string memberID,
                                                   bool isTeamGroup) = 0;
};

}  // namespace nuvlo::capture
