/*
 * Pins down how timers behave on a ManualClock, where advance() runs the due actions before it
 * returns, and checks briefly that the system clock does the same work on a Qt event loop. A timer
 * lives only as long as its handle, so the tests keep each handle in a variable even when they
 * never use it again. Repeating timers and coroutine sleeps are tested on the manual clock too, so
 * no test there really waits.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QCoroTask>

#include <string>
#include <vector>

#include "NuvloRuntime/ManualClock.h"
#include "Platform/Runtime/SystemClock.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::runtime::Duration;
using nuvlo::runtime::ManualClock;
using nuvlo::runtime::TimerHandle;

TEST(ManualClock, RunsDueTimersInOrderAtTheirOwnTime) {
    ManualClock clock;
    const auto start = clock.now();
    std::vector<std::pair<std::string, Duration>> fired;
    // Copies the name into the action, since the parameter is gone by the time the timer fires.
    // The time is read inside the action, to show what the clock says at that moment.
    auto record = [&](std::string name) {
        return [&, name] { fired.emplace_back(name, std::chrono::duration_cast<Duration>(clock.now() - start)); };
    };
    auto late = clock.schedule(300ms, record("late"));
    auto early = clock.schedule(100ms, record("early"));
    // Due at the same time as early, so the order in which they were scheduled decides.
    auto tie = clock.schedule(100ms, record("tie"));
    clock.advance(99ms);
    EXPECT_TRUE(fired.empty());
    clock.advance(150ms);
    ASSERT_EQ(fired.size(), 2u);
    // The clock was moved from 99 ms to 249 ms in one step, yet the action saw 100 ms, its own due
    // time.
    EXPECT_EQ(fired[0], (std::pair<std::string, Duration>{"early", 100ms}));
    EXPECT_EQ(fired[1], (std::pair<std::string, Duration>{"tie", 100ms}));
    EXPECT_EQ(clock.now() - start, 249ms);
    // 249 + 51 = 300 ms, exactly when late is due.
    clock.advance(51ms);
    EXPECT_EQ(fired.back().first, "late");
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(ManualClock, CancelledAndDestroyedHandlesNeverFire) {
    ManualClock clock;
    int fired = 0;
    auto cancelled = clock.schedule(10ms, [&] { ++fired; });
    { auto dropped = clock.schedule(10ms, [&] { ++fired; }); }
    cancelled.cancel();
    TimerHandle moved = clock.schedule(10ms, [&] { fired += 10; });
    // Moving hands the timer over, so the emptied handle neither fires nor cancels it.
    TimerHandle target = std::move(moved);
    clock.advance(1s);
    // Only the moved timer adds 10; either of the other two would make it 11 or more.
    EXPECT_EQ(fired, 10);
}

// The inner timer counts from 10 ms, when the first action ran, and not from the 15 ms the clock
// was sent to. It is therefore due at 20 ms.
TEST(ManualClock, TimersScheduledWhileAdvancingRunWhenDue) {
    ManualClock clock;
    std::vector<int> order;
    // Declared outside the action, because a handle local to it would cancel the second timer on
    // return.
    TimerHandle second;
    auto first = clock.schedule(10ms, [&] {
        order.push_back(1);
        second = clock.schedule(10ms, [&] { order.push_back(2); });
    });
    clock.advance(15ms);
    EXPECT_EQ(order, std::vector<int>{1});
    clock.advance(5ms);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(ManualClock, DateMovesWithTime) {
    ManualClock clock(nuvlo::runtime::Date::fromSecondsSince1970(1000));
    clock.advance(1500ms);
    EXPECT_DOUBLE_EQ(clock.currentDate().secondsSince1970(), 1001.5);
}

TEST(Clock, RepeatingTimerFiresEveryIntervalUntilCancelled) {
    ManualClock clock;
    int ticks = 0;
    TimerHandle repeating;
    // Assigned to a variable declared earlier, so that the action can reach its own handle.
    repeating = clock.scheduleRepeating(100ms, [&] {
        if (++ticks == 3) repeating.cancel();  // cancelling from inside the action
    });
    clock.advance(250ms);
    EXPECT_EQ(ticks, 2);
    // The third tick, at 300 ms, cancels the timer; otherwise this step would bring the count to
    // 12.
    clock.advance(1s);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

// Takes both arguments by reference and uses them after the sleep, so they must outlive the task.
QCoro::Task<int> sleepThenAnswer(ManualClock& clock, bool& resumed) {
    co_await nuvlo::runtime::sleepFor(clock, 2s);
    resumed = true;
    co_return 42;
}

TEST(Clock, CoroutineSleepResumesWhenTheClockAdvances) {
    ManualClock clock;
    bool resumed = false;
    // The body runs at once up to its first co_await, so the two seconds count from here.
    auto task = sleepThenAnswer(clock, resumed);
    clock.advance(1999ms);
    EXPECT_FALSE(resumed);
    clock.advance(1ms);
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(task.isReady());
}

TEST(SystemClock, SingleShotAndCancellationOnTheEventLoop) {
    auto& clock = nuvlo::platform::systemClock();
    // The cancelled timer would be due first and add 100, so a result of 1 rules it out.
    int fired = 0;
    auto cancelled = clock.schedule(0ms, [&] { fired += 100; });
    cancelled.cancel();
    QEventLoop loop;
    auto handle = clock.schedule(1ms, [&] {
        ++fired;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);  // bound, should the timer never fire
    loop.exec();
    EXPECT_EQ(fired, 1);
}

}  // namespace
