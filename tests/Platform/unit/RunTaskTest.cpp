// The tests' task runner itself: it hands back what the task ends with, and a task that never
// ends fails its test within the time limit instead of hanging the suite.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <qcoro/qcorosignal.h>

#include <chrono>
#include <stdexcept>

#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::runtime::ManualClock;
using nuvlo::testing::runTask;
using nuvlo::testing::TaskTimedOut;

QCoro::Task<int> answerAfter(std::chrono::milliseconds delay) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await qCoro(&timer, &QTimer::timeout);
    co_return 42;
}

QCoro::Task<void> failAfterAnAnswer() {
    co_await answerAfter(1ms);
    throw std::logic_error("refused");
}

// Waits for `reply`, which comes too late or never, like a lost reply.
QCoro::Task<int> waitFor(QTimer& reply) {
    co_await qCoro(&reply, &QTimer::timeout);
    co_return 0;
}

// Ends when the manual clock has moved on by `delay`.
QCoro::Task<void> waitOn(ManualClock& clock, nuvlo::runtime::Duration delay) {
    co_await nuvlo::runtime::sleepFor(clock, delay);
}

TEST(RunTask, HandsBackTheValueOrTheError) {
    EXPECT_EQ(runTask(answerAfter(10ms)), 42);
    EXPECT_THROW(runTask(failAfterAnAnswer()), std::logic_error);
}

TEST(RunTask, ATaskThatDoesNotEndFailsWithinItsLimit) {
    QTimer reply;
    reply.setSingleShot(true);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_THROW(runTask(waitFor(reply), 300ms), TaskTimedOut);
    EXPECT_GE(elapsed.elapsed(), 300);
    EXPECT_LT(elapsed.elapsed(), 5000);
    // The reply arriving after all ends the abandoned task without harm.
    reply.start(0);
    nuvlo::testing::spin(50ms);
}

TEST(RunTask, AManualClockMovesWhileTheTaskRuns) {
    ManualClock clock;
    const auto start = clock.now();
    runTask(waitOn(clock, 30s), &clock, 100ms);
    EXPECT_GE(clock.now() - start, 30s);
}

}  // namespace
