#pragma once

// The store's AI assistant state: the published agents, one conversation per agent
// configuration with its messages, and the per-key throttle of message updates. The actions that
// fill it belong to the AI conversation part of the store.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>  // before TimerHandle.h, which uses std::exchange
#include <vector>

#include "NuvloCore/AIAgent/AIAgentConversationData.h"
#include "NuvloCore/AIAgent/AIAgentData.h"
#include "NuvloRuntime/Published.h"
#include "NuvloRuntime/TimerHandle.h"
#include "OrvaneEssentials/Loadable.h"

namespace nuvlo::store {

// Per key, at most one pending update and the timer that runs it.
struct AIStateMessageHelper {
    std::map<std::string, runtime::TimerHandle> timers;
    std::map<std::string, std::function<void()>> actionsQueue;
};

struct AIAgentState {
    using Message = core::AIAgentConversationSession::Message;

    std::vector<core::AIAgentData> agents;
    std::map<std::string, std::string> conversationIDs;  // agent configuration ID -> conversation ID
    std::map<std::string, orvane::essentials::Loadable<std::vector<Message>>> conversationMessages;
    std::map<std::string, bool> hasMoreConversationMessages;
    // Fires when the messages of a conversation changed; a fresh state has a fresh signal.
    std::shared_ptr<runtime::ChangeSignal> updateMessagePublisher = std::make_shared<runtime::ChangeSignal>();
    std::shared_ptr<AIStateMessageHelper> messageHelper = std::make_shared<AIStateMessageHelper>();
};

}  // namespace nuvlo::store
