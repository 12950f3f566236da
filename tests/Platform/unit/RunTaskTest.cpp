// The tests' task runner itself: it hands back what the task ends with, and a task that never
// ends fails its test within the time limit instead of hanging the suite.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <stdexcept>

#include "Platform/Runtime/SystemClock.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::runtime::ManualClock;
using nuvlo::testing::runTask;
using nuvlo::testing::TaskTimedOut;

QCoro::Task<int> answerAfter(std::chrono::milliseconds delay) {
    co_await nuvlo::runtime::sleepFor(nuvlo::platform::systemClock(), delay);
    co_return 42;
}

QCoro::Task<void> failAfterAnAnswer() {
    co_await answerAfter(1ms);
    throw std::logic_error("refused");
}

// Ends when the manual clock has moved on by `delay`: with nobody moving it, like a lost reply.
QCoro::Task<void> waitOn(ManualClock& clock, nuvlo::runtime::Duration delay) {
    co_await nuvlo::runtime::sleepFor(clock, delay);
}

TEST(RunTask, HandsBackTheValueOrTheError) {
    EXPECT_EQ(runTask(answerAfter(10ms)), 42);
    EXPECT_THROW(runTask(failAfterAnAnswer()), std::logic_error);
}

TEST(RunTask, ATaskThatDoesNotEndFailsWithinItsLimit) {
    ManualClock standing;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_THROW(runTask(waitOn(standing, 1h), 300ms), TaskTimedOut);
    EXPECT_GE(elapsed.elapsed(), 290);
    EXPECT_LT(elapsed.elapsed(), 5000);
    // The reply arriving after all ends the abandoned task without harm.
    standing.advance(1h);
}

TEST(RunTask, AManualClockMovesWhileTheTaskRuns) {
    ManualClock clock;
    const auto start = clock.now();
    runTask(waitOn(clock, 30s), &clock, 100ms);
    EXPECT_GE(clock.now() - start, 30s);
}

}  // namespace
