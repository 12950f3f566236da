#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "NuvloRuntime/Clock.h"

namespace nuvlo::runtime {

// A clock for tests: time stands still until advance() moves it; due timers then run in the
// order of their due time (and of scheduling, for equal times), each seeing now() at its own
// due time. Timers scheduled while advancing run too when they fall due within the advance.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Date start = Date::fromSecondsSince1970(1'700'000'000));

    TimePoint now() const override;
    Date currentDate() const override;
    TimerHandle schedule(Duration delay, std::function<void()> action) override;

    void advance(Duration by);
    // Runs the timers already due (delay zero) without moving time.
    void runDue() { advance(Duration::zero()); }
    std::size_t pendingTimers() const;

private:
    struct State {
        TimePoint now;
        std::uint64_t nextSequence = 0;
        std::map<std::pair<TimePoint, std::uint64_t>, std::function<void()>> timers;
    };
    std::shared_ptr<State> state_;
    TimePoint origin_;
    Date startDate_;
};

}  // namespace nuvlo::runtime
