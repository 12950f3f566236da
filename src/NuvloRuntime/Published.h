#pragma once

// Observable state of the stores: a Published<T> holds one property's value and tells its
// subscribers synchronously after every set or modify; a ChangeSignal is the one signal a store
// offers for all of its properties. Main thread only, no locks.
//
//     class AppStore {
//     public:
//         ChangeSignal changed;
//         Published<std::optional<std::string>> lastWorkspaceID{changed};
//     };
//     auto subscription = store.lastWorkspaceID.subscribe([&](const auto& id) { update(); });
//
// A subscription lasts as long as its Subscription object. Subscribing, unsubscribing (also
// oneself or others), setting the value again and destroying the Published are all allowed from
// inside a notification: a notification calls the subscribers that were subscribed when it
// started and are still subscribed when their turn comes, in the order they subscribed.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace nuvlo::runtime {

namespace detail {

class SubscriberListBase {
public:
    virtual ~SubscriberListBase() = default;
    virtual void remove(std::uint64_t id) = 0;
};

// Subscribers in the order they subscribed. Each entry's callback sits in its own shared slot,
// so a notification in progress keeps calling valid callbacks while the list changes under it.
template <class... Args>
class SubscriberList final : public SubscriberListBase, public std::enable_shared_from_this<SubscriberList<Args...>> {
public:
    struct Slot {
        std::uint64_t id;
        std::function<void(Args...)> callback;
        bool active = true;
    };

    std::uint64_t add(std::function<void(Args...)> callback) {
        const std::uint64_t id = nextID_++;
        slots_.push_back(std::make_shared<Slot>(Slot{id, std::move(callback)}));
        return id;
    }

    void remove(std::uint64_t id) override {
        for (auto it = slots_.begin(); it != slots_.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->active = false;
                slots_.erase(it);
                return;
            }
        }
    }

    template <class... Values>
    void notify(const Values&... values) {
        if (slots_.empty()) return;
        // Holds the list (and what the caller keeps in it) alive if a subscriber destroys the owner.
        const auto keepAlive = this->shared_from_this();
        const std::vector<std::shared_ptr<Slot>> snapshot = slots_;
        for (const auto& slot : snapshot) {
            if (slot->active) slot->callback(values...);
        }
    }

    bool empty() const noexcept { return slots_.empty(); }
    std::size_t size() const noexcept { return slots_.size(); }

private:
    std::vector<std::shared_ptr<Slot>> slots_;
    std::uint64_t nextID_ = 1;
};

}  // namespace detail

// Ends its subscription when destroyed (or on cancel()). Move-only. Safe to outlive what it
// subscribed to.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::SubscriberListBase> list, std::uint64_t id) : list_(std::move(list)), id_(id) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept : list_(std::move(other.list_)), id_(std::exchange(other.id_, 0)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            list_ = std::move(other.list_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    ~Subscription() { cancel(); }

    void cancel() {
        if (id_ == 0) return;
        const std::uint64_t id = std::exchange(id_, 0);
        if (auto list = list_.lock()) list->remove(id);
        list_.reset();
    }

    bool isActive() const { return id_ != 0 && !list_.expired(); }

private:
    std::weak_ptr<detail::SubscriberListBase> list_;
    std::uint64_t id_ = 0;
};

// The store-wide "something changed" signal.
class ChangeSignal {
public:
    ChangeSignal() = default;
    ChangeSignal(const ChangeSignal&) = delete;
    ChangeSignal& operator=(const ChangeSignal&) = delete;
    ChangeSignal(ChangeSignal&&) noexcept = default;
    ChangeSignal& operator=(ChangeSignal&&) noexcept = default;

    [[nodiscard]] Subscription subscribe(std::function<void()> callback) {
        const auto id = subscribers_->add(std::move(callback));
        return Subscription(subscribers_, id);
    }

    void notify() {
        // Local copy: a subscriber may destroy this signal's owner.
        const auto subscribers = subscribers_;
        subscribers->notify();
    }

    std::size_t subscriberCount() const noexcept { return subscribers_->size(); }

private:
    template <class T>
    friend class Published;
    std::shared_ptr<detail::SubscriberList<>> subscribers_ = std::make_shared<detail::SubscriberList<>>();
};

template <class T>
class Published {
public:
    Published() : Published(T{}) {}
    explicit Published(T initial) : state_(std::make_shared<State>(std::move(initial))) {}
    // Every change of this property also notifies the store-wide `signal`, after the property's
    // own subscribers. The signal may go before the property does.
    explicit Published(ChangeSignal& signal, T initial = T{}) : Published(std::move(initial)) {
        state_->storeSignal = signal.subscribers_;
    }

    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;
    Published(Published&&) noexcept = default;
    Published& operator=(Published&&) noexcept = default;

    const T& get() const noexcept { return state_->value; }

    void set(T value) {
        state_->value = std::move(value);
        notify();
    }

    // Changes the value in place (`change` gets a T&), then notifies; also when `change` throws,
    // since it may have changed the value before it did.
    template <class F>
    void modify(F&& change) {
        try {
            std::forward<F>(change)(state_->value);
        } catch (...) {
            notify();
            throw;
        }
        notify();
    }

    [[nodiscard]] Subscription subscribe(std::function<void(const T&)> callback) {
        const auto id = state_->subscribers->add(std::move(callback));
        return Subscription(state_->subscribers, id);
    }

    std::size_t subscriberCount() const noexcept { return state_->subscribers->size(); }

private:
    struct State {
        explicit State(T initial) : value(std::move(initial)) {}
        T value;
        std::shared_ptr<detail::SubscriberList<const T&>> subscribers =
            std::make_shared<detail::SubscriberList<const T&>>();
        std::weak_ptr<detail::SubscriberList<>> storeSignal;
    };

    void notify() {
        // The state outlives this call even if a subscriber destroys the Published, so the value
        // handed on stays valid.
        const std::shared_ptr<State> state = state_;
        state->subscribers->notify(state->value);
        if (auto signal = state->storeSignal.lock()) signal->notify();
    }

    std::shared_ptr<State> state_;
};

}  // namespace nuvlo::runtime
