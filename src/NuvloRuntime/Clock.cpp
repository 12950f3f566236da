#include "NuvloRuntime/Clock.h"

#include <memory>

namespace nuvlo::runtime {

TimerHandle Clock::scheduleRepeating(Duration interval, std::function<void()> action) {
    struct Repeat {
        Clock* clock;
        Duration interval;
        std::function<void()> action;
        TimerHandle next;
    };
    auto repeat = std::make_shared<Repeat>(Repeat{this, interval, std::move(action), {}});
    // The timer closures hold the state weakly; the returned handle owns it.
    auto arm = std::make_shared<std::function<void(const std::shared_ptr<Repeat>&)>>();
    *arm = [arm = std::weak_ptr(arm)](const std::shared_ptr<Repeat>& state) {
        state->next = state->clock->schedule(state->interval, [weak = std::weak_ptr(state), arm] {
            auto strong = weak.lock();
            auto rearm = arm.lock();
            if (!strong || !rearm) return;
            (*rearm)(strong);  // re-arm first, so the action may cancel the repetition
            strong->action();
        });
    };
    (*arm)(repeat);
    return TimerHandle([repeat, arm]() mutable {
        repeat->next.cancel();
        repeat.reset();
        arm.reset();
    });
}

}  // namespace nuvlo::runtime
