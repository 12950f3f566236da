#pragma once

#include <concepts>
#include <utility>

namespace nuvlo::core {

// A value that is either frozen or fresh; the two are equal when their data are, whatever the
// state.
template <class T>
struct Freezable {
    enum class State { frozen, fresh };

    static Freezable frozen(T data) { return {State::frozen, std::move(data)}; }
    static Freezable fresh(T data) { return {State::fresh, std::move(data)}; }

    State state;
    T data;

    friend bool operator==(const Freezable& a, const Freezable& b)
        requires std::equality_comparable<T>
    {
        return a.data == b.data;
    }
};

}  // namespace nuvlo::core