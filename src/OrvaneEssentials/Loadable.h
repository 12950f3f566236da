#pragma once

// The state of a value fetched from the service: not requested, loading (keeping the last
// value), loaded, or failed (keeping the last value and the error). Operations that take a
// closure never throw: the closure's error becomes the stored failure.

#include <concepts>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "OrvaneEssentials/DomainError.h"
#include "OrvaneEssentials/LoadableError.h"

namespace orvane::essentials {

enum class LoadableState { notRequested, isLoading, loaded, failed };

template <class T>
class Loadable {
public:
    using State = LoadableState;

    // notRequested.
    Loadable() = default;

    static Loadable notRequested() { return {}; }
    static Loadable isLoading(std::optional<T> last = std::nullopt) {
        return Loadable(State::isLoading, std::move(last), std::nullopt);
    }
    static Loadable loaded(T data) { return Loadable(State::loaded, std::move(data), std::nullopt); }
    static Loadable failed(std::optional<T> data, LoadableError error) {
        return Loadable(State::failed, std::move(data), std::move(error));
    }

    State state() const noexcept { return state_; }
    // The last value of isLoading, the value of loaded, the kept value of failed.
    const std::optional<T>& data() const noexcept { return data_; }
    // The error of failed.
    const std::optional<LoadableError>& error() const noexcept { return error_; }

    void setIsLoading() {
        state_ = State::isLoading;
        error_.reset();
    }

    void setLoaded(T data) {
        state_ = State::loaded;
        data_ = std::move(data);
        error_.reset();
    }

    // A LoadableError is stored as it is, any other error as unexpected.
    void setFailed(const std::exception_ptr& error) { setFailed(asLoadableError(error)); }
    void setFailed(LoadableError error) {
        state_ = State::failed;
        error_ = std::move(error);
    }
    template <class E>
        requires(std::derived_from<E, std::exception> && !std::same_as<std::remove_cvref_t<E>, LoadableError>)
    void setFailed(E error) {
        setFailed(LoadableError::unexpected(std::move(error)));
    }

    // `change` edits a copy of the data (std::optional<T>&). Loaded with the result; failed
    // with notFound when it left no value; failed with the thrown error (a LoadableError as it
    // is, any other as unexpected) when it threw. The data before the call is kept on failure.
    template <class F>
        requires std::invocable<F&, std::optional<T>&>
    void update(F&& change) {
        std::optional<T> working = data_;
        try {
            std::invoke(change, working);
        } catch (...) {
            setFailed(std::current_exception());
            return;
        }
        if (!working) {
            setFailed(LoadableError::notFound());
            return;
        }
        setLoaded(std::move(*working));
    }

    // The same state with the carried data transformed by `transform` (const T& -> U); absent
    // data stays absent without a call. A throwing transform gives failed(nothing,
    // unexpected(error)), dropping the old data and error.
    template <class F>
        requires std::invocable<F&, const T&>
    auto map(F&& transform) const -> Loadable<std::remove_cvref_t<std::invoke_result_t<F&, const T&>>> {
        using U = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
        try {
            std::optional<U> mapped;
            if (data_) mapped.emplace(std::invoke(transform, *data_));
            switch (state_) {
                case State::notRequested: return Loadable<U>::notRequested();
                case State::isLoading: return Loadable<U>::isLoading(std::move(mapped));
                case State::loaded: return Loadable<U>::loaded(std::move(*mapped));
                case State::failed: return Loadable<U>::failed(std::move(mapped), *error_);
            }
        } catch (...) {
            return Loadable<U>::failed(std::nullopt, LoadableError::unexpected(std::current_exception()));
        }
        return Loadable<U>::notRequested();
    }

    // Edits the carried data in place (`change` gets T&), keeping the state; nothing happens
    // without data. A throwing change gives failed(nothing, unexpected(error)).
    template <class F>
        requires std::invocable<F&, T&>
    void mutateData(F&& change) {
        if (state_ == State::notRequested || !data_) return;
        try {
            std::invoke(change, *data_);
        } catch (...) {
            *this = failed(std::nullopt, LoadableError::unexpected(std::current_exception()));
        }
    }

    // Ends a load: back to the last value, or failed with the "user cancelled" DomainError
    // when there was none. Other states stay as they are.
    void cancelLoading() {
        if (state_ != State::isLoading) return;
        if (data_) {
            state_ = State::loaded;
        } else {
            *this = failed(std::nullopt, LoadableError::unexpected(DomainError::userCancelled()));
        }
    }

    // Failures are equal when their data are and their errors' descriptions are.
    friend bool operator==(const Loadable& a, const Loadable& b)
        requires std::equality_comparable<T>
    {
        if (a.state_ != b.state_ || a.data_ != b.data_) return false;
        return a.state_ != State::failed || a.error_->description() == b.error_->description();
    }

private:
    Loadable(State state, std::optional<T> data, std::optional<LoadableError> error)
        : state_(state), data_(std::move(data)), error_(std::move(error)) {}

    State state_ = State::notRequested;
    std::optional<T> data_;
    std::optional<LoadableError> error_;
};

}  // namespace orvane::essentials