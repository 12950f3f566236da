/*
 * Computes the wait before a reconnection attempt and arms it on a clock. Reconnector feeds its
 * count of attempts and a random draw to reconnectDelay, and the count grows until reset().
 */
#include "Platform/SocketIO/ReconnectBackoff.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <random>

namespace nuvlo::platform::socketio {

runtime::Duration reconnectDelay(const ReconnectPolicy& policy, int attempt, double random01) {
    const double initial = static_cast<double>(policy.initialWait.count());
    const double max = static_cast<double>(policy.maxWait.count());
    // Past 2^30 the doubling is far beyond any maximum anyway.
    const double base = std::min(max, initial * std::ldexp(1.0, std::clamp(attempt, 0, 30)));
    const double spread = std::clamp(policy.randomization, 0.0, 1.0);
    const double draw = std::clamp(random01, 0.0, 1.0);
    // With the default policy, attempt 1 has a base of 20000 ms, and a draw of 0 gives 10000. From
    // attempt 2 the base is 30000, so draws of 0.5 and above all end at 30000.
    const double delay = std::clamp(base * (1.0 + spread * (2.0 * draw - 1.0)), 0.0, max);
    return runtime::Duration(static_cast<runtime::Duration::rep>(std::llround(delay)));
}

Reconnector::Reconnector(runtime::Clock& clock, ReconnectPolicy policy, std::function<double()> random)
    : clock_(clock), policy_(policy), random_(random ? std::move(random) : std::function<double()>(randomUnit)) {}

bool Reconnector::schedule(std::function<void()> attempt) {
    // A limit of 0 allows no attempt at all.
    if (policy_.maxAttempts >= 0 && attempts_ >= policy_.maxAttempts) return false;
    lastDelay_ = reconnectDelay(policy_, attempts_, random_());
    ++attempts_;
    timer_ = clock_.schedule(lastDelay_, [this, attempt = std::move(attempt)] {
        // Cleared first, so that isScheduled() is false inside the attempt and the attempt can arm
        // the next one.
        timer_ = {};
        attempt();
    });
    return true;
}

void Reconnector::reset() {
    timer_.cancel();
    attempts_ = 0;
    lastDelay_ = runtime::Duration{0};
}

double randomUnit() {
    static std::mutex mutex;
    static std::mt19937_64 generator{std::random_device{}()};
    std::lock_guard lock(mutex);
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

}  // namespace nuvlo::platform::socketio
