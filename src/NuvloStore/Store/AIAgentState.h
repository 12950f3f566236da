#pragma once

// The store's AI assistant state: the published agents, one conversation per agent
// configuration with its messages, and the per-key throttle of message updates. The actions that
// fill it belong to the AI conversation part of the store.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>  // before TimerHandle.h, which uses std::exchange
#include <vector>

#include "NuvloCore/AIAgent/AIAgentConversationData.h"
#include "NuvloCore/AIAgent/AIAgentData.h"
#include "NuvloRuntime/Published.h"
#include "NuvloRuntime/TimerHandle.h"
#include "OrvaneEssentials/Loadable.h"

namespace nuvlo::runtime {
class Clock;
}

namespace nuvlo::store {

// Throttles actions per key: the first request of an idle key runs at once; while the key's
// 0.25 s timer runs, each tick runs only the latest pending request (earlier ones are dropped);
// the first tick with nothing pending stops the timer and the key is idle again.
struct AIStateMessageHelper : std::enable_shared_from_this<AIStateMessageHelper> {
    static constexpr std::chrono::milliseconds kInterval{250};

    std::map<std::string, runtime::TimerHandle> timers;
    std::map<std::string, std::function<void()>> actionsQueue;

    // Main thread only. The timers run on `clock`, which must outlive this helper. The timers
    // hold the helper weakly: when the state that owns it goes (reset, store destroyed), its
    // timers stop and pending actions are dropped instead of running against a store that is gone.
    void enqueue(runtime::Clock& clock, std::function<void()> action, const std::string& key);
    void tick(const std::string& key);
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

    // The default agent's messages (notRequested without an entry) and whether older ones may
    // exist (nullopt without an entry).
    orvane::essentials::Loadable<std::vector<Message>> messages() const;
    std::optional<bool> hasMoreMessages() const;
};

}  // namespace nuvlo::store
