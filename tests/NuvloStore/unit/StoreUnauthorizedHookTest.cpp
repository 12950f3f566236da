#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <thread>

#include "NuvloStore/Services.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/ServiceSignOut.h"
#include "Platform/Runtime/UserDefaults.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::store::NuvloStore;
using State = orvane::essentials::LoadableState;

// The request layer runs the unauthorised hook on any thread, and a request can end after the
// store is gone: the hook signs out a live store on the main thread and reaches nothing once the
// store is destroyed.
TEST(StoreUnauthorizedHook, SignsOutALiveStoreAndReachesNothingAfterIt) {
    QTemporaryDir directory;
    nuvlo::platform::UserDefaults defaults(directory.path().toStdString());
    const auto services = nuvlo::store::makeServices();
    auto repository = nuvlo::store::NuvloWebRepository(services.urlSession, services.authMiddleware,
                                                       "https://127.0.0.1:9", {}, [] {});
    auto store = std::make_unique<NuvloStore>(std::move(repository), services, NuvloStore::Settings{&defaults});
    const std::function<void()> hook = store->webRepositoryClient().hooks.unauthorizeHandler;

    store->userInfo.set(NuvloStore::UserInfoState::isLoading(std::nullopt));
    std::thread([&] { hook(); }).join();
    ASSERT_TRUE(nuvlo::testing::waitUntil([&] { return store->userInfo.get().state() == State::notRequested; }));
    ASSERT_TRUE(nuvlo::testing::waitUntil([&] { return !store->hasRunningTasks(); }));
    // The sign-in window says why the user is signed out; a user's own sign-out says nothing.
    EXPECT_TRUE(nuvlo::store::signedOutByService(*store));
    store->logout(false);
    EXPECT_TRUE(nuvlo::store::signedOutByService(*store)) << "the reason lasts until the next sign-in";
    nuvlo::core::UserInfo user;
    user.user.id = "u-1";
    store->userInfo.set(NuvloStore::UserInfoState::loaded(user));
    EXPECT_FALSE(nuvlo::store::signedOutByService(*store)) << "a new sign-in forgets it";
    store->userInfo.set(NuvloStore::UserInfoState::notRequested());
    ASSERT_TRUE(nuvlo::testing::waitUntil([&] { return !store->hasRunningTasks(); }));

    // Called again, then the store goes before the hook's work would run, and once more after.
    std::thread([&] { hook(); }).join();
    store.reset();
    nuvlo::testing::spin(50ms);
    std::thread([&] { hook(); }).join();
    nuvlo::testing::spin(50ms);
}

}  // namespace
