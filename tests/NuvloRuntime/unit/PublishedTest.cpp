/*
 * Sets out the notification rules of an observable value. A change is stored first, then passed to
 * the subscribers in the order they subscribed, and last to the shared signal the value may be
 * tied to. Callbacks may cancel, subscribe, set the value again or destroy it while a notification
 * runs. A subscription lasts as long as its handle, so tests keep the handles in local variables.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "NuvloRuntime/Published.h"

namespace {

using nuvlo::runtime::ChangeSignal;
using nuvlo::runtime::Published;
using nuvlo::runtime::Subscription;

TEST(Published, SubscribersSeeTheStoredValueInSubscriptionOrder) {
    Published<int> count(1);
    std::vector<std::string> calls;
    auto first = count.subscribe([&](const int& value) { calls.push_back("first " + std::to_string(value)); });
    auto second = count.subscribe([&](const int& value) {
        EXPECT_EQ(count.get(), value);  // stored before anyone is told
        calls.push_back("second " + std::to_string(value));
    });
    count.set(2);
    // The function edits the value in place and subscribers hear once, after it returns: 2 becomes
    // 20.
    count.modify([](int& value) { value *= 10; });
    EXPECT_EQ(calls, (std::vector<std::string>{"first 2", "second 2", "first 20", "second 20"}));
    EXPECT_EQ(count.get(), 20);
}

TEST(Published, SubscriptionEndsWithItsObjectAndCanBeMovedOrCancelled) {
    Published<std::string> name;
    int calls = 0;
    {
        auto scoped = name.subscribe([&](const std::string&) { ++calls; });
        name.set("a");
    }
    name.set("b");
    EXPECT_EQ(calls, 1);

    Subscription kept = name.subscribe([&](const std::string&) { ++calls; });
    // Moving hands over the registration without ending it, so the next change is counted once.
    Subscription moved = std::move(kept);
    EXPECT_FALSE(kept.isActive());
    EXPECT_TRUE(moved.isActive());
    name.set("c");
    EXPECT_EQ(calls, 2);
    moved.cancel();
    name.set("d");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(name.subscriberCount(), 0u);

    Subscription replaced = name.subscribe([&](const std::string&) { calls += 100; });
    replaced = name.subscribe([&](const std::string&) { calls += 1000; });  // the first one ends
    name.set("e");
    // From 2, just the replacement adds its 1000; had the first one lived on, the sum would be
    // 1102.
    EXPECT_EQ(calls, 1002);
}

TEST(Published, SubscribersMayUnsubscribeThemselvesAndOthersDuringANotification) {
    Published<int> value;
    std::vector<std::string> calls;
    // Declared ahead of the callbacks, which reach these handles by reference to end themselves or
    // each other.
    Subscription selfEnding, second, third;
    selfEnding = value.subscribe([&](const int&) {
        calls.push_back("self");
        selfEnding.cancel();
    });
    second = value.subscribe([&](const int&) {
        calls.push_back("second");
        third = Subscription();  // ends the third before its turn
    });
    third = value.subscribe([&](const int&) { calls.push_back("third"); });
    value.set(1);
    value.set(2);
    // The first change reaches self, which ends itself, and second, which ends third; the second
    // change finds second alone.
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "second", "second"}));
}

TEST(Published, SubscriberAddedDuringANotificationHearsOnlyLaterChanges) {
    Published<int> value;
    std::vector<int> late;
    std::optional<Subscription> added;
    auto adder = value.subscribe([&](const int&) {
        // The check keeps the second change from replacing the subscription that is meant to hear
        // it.
        if (!added) added = value.subscribe([&](const int& v) { late.push_back(v); });
    });
    value.set(1);
    value.set(2);
    EXPECT_EQ(late, std::vector<int>{2});
}

TEST(Published, NestedSetDuringANotificationReachesEveryone) {
    Published<int> value;
    std::vector<int> seenByFirst, seenBySecond;
    auto first = value.subscribe([&](const int& v) {
        seenByFirst.push_back(v);
        // Limited to the value 1, since setting without a condition would recurse without end.
        if (v == 1) value.set(2);
    });
    auto second = value.subscribe([&](const int& v) { seenBySecond.push_back(v); });
    value.set(1);
    EXPECT_EQ(seenByFirst, (std::vector<int>{1, 2}));
    // The nested notification ran in full first; the outer one then hands on the current value.
    EXPECT_EQ(seenBySecond, (std::vector<int>{2, 2}));
}

TEST(Published, OwnerMayBeDestroyedDuringANotification) {
    auto owned = std::make_unique<Published<std::vector<int>>>(std::vector<int>{1});
    std::vector<std::size_t> sizes;
    // Destroys the value while reader is still waiting for its turn. Reader must get all three
    // elements all the same, so the running notification cannot depend on the owner being alive.
    auto destroyer = owned->subscribe([&](const std::vector<int>&) { owned.reset(); });
    auto reader = owned->subscribe([&](const std::vector<int>& v) { sizes.push_back(v.size()); });
    owned->set({1, 2, 3});
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(sizes, std::vector<std::size_t>{3});
    EXPECT_FALSE(reader.isActive());  // outliving the Published is fine
}

TEST(Published, ModifyThatThrowsStillNotifiesAndPassesTheErrorOn) {
    Published<std::map<std::string, int>> posts;
    int notifications = 0;
    auto subscription = posts.subscribe([&](const auto&) { ++notifications; });
    EXPECT_THROW(posts.modify([](auto& map) {
        map["a"] = 1;
        throw std::runtime_error("half done");
    }),
                 std::runtime_error);
    EXPECT_EQ(notifications, 1);
    // The entry made before the throw stays: a failed modify is not rolled back, which is why
    // subscribers have to hear of it.
    EXPECT_EQ(posts.get().at("a"), 1);
}

struct Store {
    // Declared first because the properties below are tied to it as they are constructed.
    ChangeSignal changed;
    Published<std::optional<std::string>> workspaceID{changed};
    Published<int> unread{changed, 0};
    Published<int> unobserved{5};  // not tied to the store's signal
};

TEST(ChangeSignal, OneSignalForAllPropertiesAfterTheirOwnSubscribers) {
    Store store;
    std::vector<std::string> calls;
    auto whole = store.changed.subscribe([&] { calls.push_back("store"); });
    auto property = store.unread.subscribe([&](const int& v) { calls.push_back("unread " + std::to_string(v)); });
    store.workspaceID.set("W1");
    store.unread.modify([](int& v) { ++v; });
    store.unobserved.set(6);
    // workspaceID has no subscriber of its own, so it adds just "store"; unread adds its own line
    // and then "store"; unobserved adds nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"store", "unread 1", "store"}));
    store.changed.notify();
    // Calling notify() by hand adds the fourth entry, though no property changed.
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_EQ(store.changed.subscriberCount(), 1u);
}

TEST(ChangeSignal, PropertyOutlivingItsSignalKeepsWorking) {
    auto signal = std::make_unique<ChangeSignal>();
    Published<int> value(*signal, 1);
    int calls = 0;
    auto subscription = value.subscribe([&](const int&) { ++calls; });
    signal.reset();
    // The signal is already gone, so the change must skip it and still reach the property's own
    // subscriber.
    value.set(2);
    EXPECT_EQ(calls, 1);
}

}  // namespace
