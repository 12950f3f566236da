#pragma once

#include <chrono>
#include <coroutine>
#include <functional>

#include "NuvloRuntime/Date.h"
#include "NuvloRuntime/TimerHandle.h"

namespace nuvlo::runtime {

using Duration = std::chrono::milliseconds;

// Every wait and timer of the client goes through a Clock, so tests drive time with a
// ManualClock instead of sleeping. Timers run on the thread that scheduled them (the main
// thread for everything observable).
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;

    // Monotonic time, for time-outs and intervals.
    virtual TimePoint now() const = 0;
    // Wall-clock time, for dates shown or sent.
    virtual Date currentDate() const = 0;

    // Runs `action` once after `delay` (a delay of zero or less runs it on the next turn).
    [[nodiscard]] virtual TimerHandle schedule(Duration delay, std::function<void()> action) = 0;

    // Runs `action` every `interval` until the handle goes.
    [[nodiscard]] TimerHandle scheduleRepeating(Duration interval, std::function<void()> action);
};

// co_await sleepFor(clock, 2s) inside a coroutine; destroying the suspended coroutine cancels
// the timer.
class SleepAwaitable {
public:
    SleepAwaitable(Clock& clock, Duration delay) : clock_(clock), delay_(delay) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        timer_ = clock_.schedule(delay_, [handle] { handle.resume(); });
    }
    void await_resume() noexcept {}

private:
    Clock& clock_;
    Duration delay_;
    TimerHandle timer_;
};

inline SleepAwaitable sleepFor(Clock& clock, Duration delay) { return {clock, delay}; }

}  // namespace nuvlo::runtime
