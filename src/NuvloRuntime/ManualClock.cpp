#include "NuvloRuntime/ManualClock.h"

namespace nuvlo::runtime {

ManualClock::ManualClock(Date start) : state_(std::make_shared<State>()), startDate_(start) {
    origin_ = state_->now = TimePoint{} + std::chrono::hours(24);
}

Clock::TimePoint ManualClock::now() const { return state_->now; }

Date ManualClock::currentDate() const {
    return startDate_.addingSeconds(std::chrono::duration<double>(state_->now - origin_).count());
}

TimerHandle ManualClock::schedule(Duration delay, std::function<void()> action) {
    const auto key = std::pair{state_->now + std::max(delay, Duration::zero()), state_->nextSequence++};
    state_->timers.emplace(key, std::move(action));
    return TimerHandle([weak = std::weak_ptr<State>(state_), key] {
        if (auto state = weak.lock()) state->timers.erase(key);
    });
}

void ManualClock::advance(Duration by) {
    const auto target = state_->now + std::max(by, Duration::zero());
    // Keep the state alive even if a timer action destroys this clock's owner.
    const auto state = state_;
    while (!state->timers.empty() && state->timers.begin()->first.first <= target) {
        auto node = state->timers.extract(state->timers.begin());
        state->now = node.key().first;
        node.mapped()();
    }
    state->now = target;
}

std::size_t ManualClock::pendingTimers() const { return state_->timers.size(); }

}  // namespace nuvlo::runtime
