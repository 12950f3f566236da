#pragma once

// Runs a coroutine task to its end on the Qt event loop and hands back its value or rethrows its
// error. (QCoro::waitFor would wait forever on a task that throws.)

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <type_traits>

namespace nuvlo::testing {

namespace detail {

template <class T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& error, bool& done) {
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}

inline QCoro::Task<void> capture(QCoro::Task<void> task, std::exception_ptr& error, bool& done) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}

inline void runUntil(const bool& done) {
    QTimer tick;  // bounds each blocking wait
    tick.start(10);
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace detail

template <class T>
T awaitTask(QCoro::Task<T> task) {
    std::exception_ptr error;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        auto runner = detail::capture(std::move(task), error, done);
        detail::runUntil(done);
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<T> value;
        auto runner = detail::capture(std::move(task), value, error, done);
        detail::runUntil(done);
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
}

}  // namespace nuvlo::testing
