// The AI assistant state: the default agent's accessors and the per-message throttle of the
// "content changed" signal.

#include "NuvloCore/NuvloEnv.h"
#include "NuvloRuntime/Clock.h"
#include "NuvloStore/Store/AIAgentState.h"

namespace nuvlo::store {

void AIStateMessageHelper::enqueue(runtime::Clock& clock, std::function<void()> action, const std::string& key) {
    actionsQueue.insert_or_assign(key, std::move(action));
    if (timers.contains(key)) return;  // the running timer takes the latest action at its tick
    timers.emplace(key, clock.scheduleRepeating(kInterval, [weak = weak_from_this(), key] {
        if (auto helper = weak.lock()) helper->tick(key);
    }));
    // Leading edge: the first request of an idle key runs now.
    tick(key);
}

void AIStateMessageHelper::tick(const std::string& key) {
    const auto pending = actionsQueue.find(key);
    if (pending != actionsQueue.end()) {
        auto action = std::move(pending->second);
        actionsQueue.erase(pending);
        if (action) action();
        return;
    }
    timers.erase(key);  // idle again: the next request runs at once
}

orvane::essentials::Loadable<std::vector<AIAgentState::Message>> AIAgentState::messages() const {
    const auto found = conversationMessages.find(core::NuvloEnv::agentConfigID());
    if (found == conversationMessages.end()) return {};
    return found->second;
}

std::optional<bool> AIAgentState::hasMoreMessages() const {
    const auto found = hasMoreConversationMessages.find(core::NuvloEnv::agentConfigID());
    if (found == hasMoreConversationMessages.end()) return std::nullopt;
    return found->second;
}

}  // namespace nuvlo::store
