#pragma once

#include <chrono>
#include <functional>

#include <utility>  // before Clock.h: TimerHandle.h uses std::exchange

#include "NuvloRuntime/Clock.h"

namespace nuvlo::platform::socketio {

// How long to wait before each reconnection attempt: the first wait is `initialWait`, each
// further one doubles, none exceeds `maxWait`, and each is spread by up to `randomization`
// of itself either way (0.5: between half and one and a half times), still within `maxWait`.
struct ReconnectPolicy {
    std::chrono::milliseconds initialWait{10'000};
    std::chrono::milliseconds maxWait{30'000};
    double randomization = 0.5;
    // Attempts after a lost connection before giving up; negative means no limit.
    int maxAttempts = -1;
};

// The wait before attempt number `attempt` (0 for the first), given a random draw in [0, 1).
runtime::Duration reconnectDelay(const ReconnectPolicy& policy, int attempt, double random01);

// Drives the attempts of one reconnection on a clock: schedule() arms the next attempt after
// its wait and counts it; reset() (on a successful connection) starts the count again.
class Reconnector {
public:
    Reconnector(runtime::Clock& clock, ReconnectPolicy policy, std::function<double()> random);

    // Arms the next attempt; false (and nothing armed) when the attempts are used up.
    bool schedule(std::function<void()> attempt);
    void cancel() { timer_.cancel(); }
    void reset();

    bool isScheduled() const { return static_cast<bool>(timer_); }
    int attempts() const { return attempts_; }
    runtime::Duration lastDelay() const { return lastDelay_; }

private:
    runtime::Clock& clock_;
    ReconnectPolicy policy_;
    std::function<double()> random_;
    runtime::TimerHandle timer_;
    int attempts_ = 0;
    runtime::Duration lastDelay_{0};
};

// A uniform draw in [0, 1) from a generator seeded once per process.
double randomUnit();

}  // namespace nuvlo::platform::socketio
