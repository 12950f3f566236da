/*
 * Computes the waits between reconnection attempts and runs the attempts on a clock the test moves
 * by hand. reconnectDelay is checked alone with fixed random draws; Reconnector then uses it,
 * counting attempts so that each wait builds on the last until reset. Each call of schedule
 * arranges one attempt, and the next is scheduled after that one has run or been reset.
 */
#include <gtest/gtest.h>

#include <vector>

#include "NuvloRuntime/ManualClock.h"
#include "Platform/SocketIO/ReconnectBackoff.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::runtime::Duration;
using nuvlo::runtime::ManualClock;
using nuvlo::platform::socketio::ReconnectPolicy;
using nuvlo::platform::socketio::Reconnector;
using nuvlo::platform::socketio::reconnectDelay;

TEST(ReconnectDelay, GrowsFromTenToThirtySecondsSpreadByHalf) {
    const ReconnectPolicy policy;  // 10 s, at most 30 s, randomisation 0.5, no attempt limit
    struct Case {
        int attempt;
        double random;
        Duration expected;
    };
    const Case cases[] = {
        {0, 0.5, 10s},  {0, 0.0, 5s},   {0, 0.999999, 15s},  // first wait: 10 s +- 5 s
        {1, 0.5, 20s},  {1, 0.0, 10s},  {1, 0.999999, 30s},  // doubled, spread within the cap
        {2, 0.5, 30s},  {2, 0.0, 15s},  {2, 0.999999, 30s},  // capped at 30 s, spread never beyond
        {40, 0.25, 22500ms},                                 // far attempts stay at the cap
    };
    for (const auto& c : cases) {
        // A draw of 0.999999 lands just under the round figure, hence the tolerance of one tick.
        EXPECT_NEAR(static_cast<double>(reconnectDelay(policy, c.attempt, c.random).count()),
                    static_cast<double>(c.expected.count()), 1.0)
            << "attempt " << c.attempt << " draw " << c.random;
    }
}

TEST(Reconnector, RunsEachAttemptAfterItsWaitOnTheClock) {
    ManualClock clock;
    // The third draw is the lowest and turns the capped 30 s into 15 s. The fourth schedule wraps
    // round to 0.5 again.
    std::vector<double> draws{0.5, 0.5, 0.0};
    std::size_t next = 0;
    Reconnector reconnector(clock, ReconnectPolicy{}, [&] { return draws[next++ % draws.size()]; });
    int attempts = 0;
    const auto attempt = [&] { ++attempts; };

    ASSERT_TRUE(reconnector.schedule(attempt));
    EXPECT_EQ(reconnector.lastDelay(), 10s);
    // One millisecond short of the wait nothing may run; the next step reaches 10 s exactly.
    clock.advance(9999ms);
    EXPECT_EQ(attempts, 0);
    clock.advance(1ms);
    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(reconnector.isScheduled());

    ASSERT_TRUE(reconnector.schedule(attempt));
    EXPECT_EQ(reconnector.lastDelay(), 20s);
    clock.advance(20s);
    EXPECT_EQ(attempts, 2);

    ASSERT_TRUE(reconnector.schedule(attempt));
    EXPECT_EQ(reconnector.lastDelay(), 15s);  // capped 30 s, lowest draw
    reconnector.reset();                      // connected meanwhile: nothing fires, counting restarts
    clock.advance(1min);
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(reconnector.attempts(), 0);
    ASSERT_TRUE(reconnector.schedule(attempt));
    // Back to the first wait, which shows that reset cleared the count as well as the pending
    // attempt.
    EXPECT_EQ(reconnector.lastDelay(), 10s);
}

TEST(Reconnector, StopsAfterTheAttemptLimitAndNeverWithoutOne) {
    ManualClock clock;
    ReconnectPolicy limited;
    limited.maxAttempts = 2;
    Reconnector reconnector(clock, limited, [] { return 0.5; });
    EXPECT_TRUE(reconnector.schedule([] {}));
    clock.advance(1min);
    EXPECT_TRUE(reconnector.schedule([] {}));
    clock.advance(1min);
    // Both allowed attempts have run, so the third is refused and leaves nothing scheduled.
    EXPECT_FALSE(reconnector.schedule([] {}));
    EXPECT_FALSE(reconnector.isScheduled());

    Reconnector unlimited(clock, ReconnectPolicy{}, [] { return 0.5; });
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(unlimited.schedule([] {}));
        // Just over the 30 s cap, so each attempt has fired before the next is scheduled.
        clock.advance(31s);
    }
    EXPECT_EQ(unlimited.attempts(), 100);
}

}  // namespace
