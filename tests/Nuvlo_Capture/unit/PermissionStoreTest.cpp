/*
 * Drives a PermissionStore through two fake probes, a plain function for the screen and a
 * coroutine for notifications. The probes read local variables by reference, so the first test
 * changes a variable and then asks the store to check again. The flags hold the last answer and
 * move only once a refresh or a request has run the probe.
 */
#include <gtest/gtest.h>

#include "Nuvlo_Capture/Shell/PermissionStore.h"
#include "support/RunTask.h"

namespace {

using nuvlo::capture::PermissionStore;

TEST(PermissionStore, FlagsStartOffAndFollowTheChecks) {
    bool screen = true, notifications = true;
    int notificationChecks = 0;
    PermissionStore store({[&] { return screen; },
                           [&]() -> QCoro::Task<bool> {
                               ++notificationChecks;
                               co_return notifications;
                           }});
    // Never refreshed: both missing, so a capture attempt opens the permission window.
    EXPECT_FALSE(store.isScreenRecordingPermissionAllowed.get());
    EXPECT_FALSE(store.isNotificationAllowed.get());

    int changes = 0;
    auto subscription = store.changed.subscribe([&] { ++changes; });
    nuvlo::testing::runTask(store.refresh());
    EXPECT_TRUE(store.isScreenRecordingPermissionAllowed.get());
    EXPECT_TRUE(store.isNotificationAllowed.get());
    // One refresh turned two flags from false to true, and the signal fired twice.
    EXPECT_EQ(changes, 2);

    // No notification server any more, and a screen that cannot be read.
    screen = false;
    notifications = false;
    nuvlo::testing::runTask(store.refresh());
    EXPECT_FALSE(store.isScreenRecordingPermissionAllowed.get());
    EXPECT_FALSE(store.isNotificationAllowed.get());

    // Requests check again; the first screen request of the run is marked.
    EXPECT_TRUE(store.isFirstRequestScreenRecordingPermission());
    screen = true;
    // No task is run for this call, so the flag must be current when it returns.
    store.requestScreenRecordingPermission();
    EXPECT_FALSE(store.isFirstRequestScreenRecordingPermission());
    EXPECT_TRUE(store.isScreenRecordingPermissionAllowed.get());
    notifications = true;
    nuvlo::testing::runTask(store.requestNotificationPermission());
    EXPECT_TRUE(store.isNotificationAllowed.get());
    // Two refreshes and one notification request make three: the screen request leaves this probe
    // alone.
    EXPECT_EQ(notificationChecks, 3);
}

TEST(PermissionStore, WithoutProbesNothingIsAllowed) {
    // Neither probe is set: refresh must still complete and leave both flags false.
    PermissionStore store({});
    nuvlo::testing::runTask(store.refresh());
    EXPECT_FALSE(store.isScreenRecordingPermissionAllowed.get());
    EXPECT_FALSE(store.isNotificationAllowed.get());
}

}  // namespace
