#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

#include "NuvloRuntime/Clock.h"

namespace nuvlo::aws {

// The client's retry policy: a failed call that may succeed when repeated (a lost or timed-out
// connection, a 5xx status, throttling, expired credentials) is tried again after a jittered
// exponential back-off, at most maxRetries times, all within one deadline for the whole call:
// a server that trickles every answer until its time-out does not get maxRetries + 1 of them.
// Waits run on the given clock.
struct RetryPolicy {
    int maxRetries = 4;
    // From the first attempt to the end of the last, back-off waits included.
    runtime::Duration deadline{300'000};
    runtime::Duration baseDelay{1'000};
    runtime::Duration maxDelay{20'000};
    // Uniform in [0, 1]; the default draws from a random engine.
    std::function<double()> jitter;

    // The wait before retry number `retry` (1 for the first): jitter * min(maxDelay, base * 2^(retry-1)).
    runtime::Duration delayBeforeRetry(int retry) const;
    static bool isRetryable(const std::exception_ptr& error);
};

// Runs `operation` (a callable taking the call's deadline and returning QCoro::Task<T>; each
// attempt must end by that deadline) and repeats it as the policy allows; the last error is
// thrown unchanged, and so is an error after which no retry could start before the deadline.
template <class Operation>
auto withRetries(RetryPolicy policy, runtime::Clock& clock, Operation operation)
    -> decltype(operation(runtime::Clock::TimePoint())) {
    const runtime::Clock::TimePoint deadline = clock.now() + policy.deadline;
    for (int retry = 1;; ++retry) {
        std::exception_ptr failure;
        try {
            co_return co_await operation(deadline);
        } catch (...) {
            failure = std::current_exception();
        }
        if (retry > policy.maxRetries || !RetryPolicy::isRetryable(failure)) std::rethrow_exception(failure);
        const runtime::Duration delay = policy.delayBeforeRetry(retry);
        if (clock.now() + delay >= deadline) std::rethrow_exception(failure);
        co_await runtime::sleepFor(clock, delay);
    }
}

}  // namespace nuvlo::aws
