#pragma once

// Driving the Qt event loop from a plain test body: running a coroutine task to its end, and
// waiting for something to happen. Every wait has a time limit, so a lost reply fails its test
// in seconds instead of hanging the suite until CTest gives up on it.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

#include "NuvloRuntime/ManualClock.h"

namespace nuvlo::testing {

inline constexpr std::chrono::milliseconds kTaskTimeLimit = std::chrono::seconds(20);

// A task that did not finish within its time limit.
class TaskTimedOut final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

template <class T>
struct TaskOutcome {
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;  // the loop waiting for the task, while there is one
};

// Shared with the caller: when the caller has given up on the task, a late end still has a
// place to write to.
template <class T>
QCoro::Task<void> settle(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome->value.emplace();
        } else {
            outcome->value.emplace(co_await task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    if (outcome->loop) outcome->loop->quit();
}

}  // namespace detail

// Runs the task to its end on a nested event loop and hands back its value or rethrows its
// error; throws TaskTimedOut when it has not ended within `limit`. With a manual clock, time
// moves on by `step` every two milliseconds while the task runs, so waits on that clock come due.
template <class T>
T runTask(QCoro::Task<T> task, runtime::ManualClock* clock, runtime::Duration step = std::chrono::milliseconds(20),
          std::chrono::milliseconds limit = kTaskTimeLimit) {
    auto outcome = std::make_shared<detail::TaskOutcome<T>>();
    auto settling = detail::settle(std::move(task), outcome);  // runs up to its first suspension
    if (!outcome->done) {
        QEventLoop loop;
        outcome->loop = &loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(limit);
        QTimer ticks;
        if (clock) {
            QObject::connect(&ticks, &QTimer::timeout, [clock, step] { clock->advance(step); });
            ticks.start(2);
        }
        loop.exec();
        outcome->loop = nullptr;
    }
    if (!outcome->done) {
        throw TaskTimedOut("the task did not finish within " + std::to_string(limit.count()) + " ms");
    }
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}

template <class T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = kTaskTimeLimit) {
    return runTask(std::move(task), nullptr, std::chrono::milliseconds(20), limit);
}

// Runs the event loop until `done` holds or `timeout` passes; returns whether it holds.
// (The timed processEvents overload never waits; a ticking timer bounds each blocking wait.)
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    QDeadlineTimer deadline(timeout);
    QTimer tick;
    tick.start(10);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop for a while, for "nothing happens" checks.
inline void spin(std::chrono::milliseconds duration) {
    waitUntil([] { return false; }, duration);
}

}  // namespace nuvlo::testing
