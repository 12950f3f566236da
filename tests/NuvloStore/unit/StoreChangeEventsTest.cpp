#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloSocketSupport/ChangeNotifyData.h"
#include "NuvloStore/Services.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "Platform/Runtime/UserDefaults.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::core;
using nuvlo::socketsupport::ChangeNotifyData;
using nuvlo::store::NuvloStore;
template <class T>
using Loadable = orvane::essentials::Loadable<T>;
using State = orvane::essentials::LoadableState;

// One change notification as the websocket records it, holding one event.
std::vector<ChangeNotifyData> recorded(const std::string& event, const std::string& eventData) {
    const std::string text = R"({"codes":{"c1":{"version":1,"latestChangeEvent":{"event":")" + event +
                             R"(","eventData":)" + eventData + R"(},"trigger":{}}}})";
    return {coding::decodeJSON<ChangeNotifyData>(text)};
}

WorkspaceData workspace(const std::string& id, const std::string& name) {
    WorkspaceData value;
    value.workspaceID = id;
    value.name = name;
    value.userMemberInfo.memberID = "me";
    return value;
}

class StoreChangeEvents : public ::testing::Test {
protected:
    StoreChangeEvents() : defaults(directory.path().toStdString()) {}

    void TearDown() override {
        EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return !store->hasRunningTasks(); }));
    }

    std::unique_ptr<NuvloStore> makeStore() {
        auto repository = nuvlo::store::NuvloWebRepository(services.urlSession, services.authMiddleware,
                                                           "https://127.0.0.1:9", {}, [] {});
        return std::make_unique<NuvloStore>(std::move(repository), services, NuvloStore::Settings{&defaults});
    }

    void cachePost(const std::string& id, bool starred) {
        NuvloData post;
        post.nuvloID = id;
        post.hasStarred = starred;
        store->nuvlos.modify([&](auto& all) { all[id] = post; });
    }

    QTemporaryDir directory;
    nuvlo::platform::UserDefaults defaults;
    const nuvlo::store::Services services = nuvlo::store::makeServices();
    std::unique_ptr<NuvloStore> store = makeStore();
};

const std::string kRenameW1 =
    R"({"workspaceId":"w1","memberId":"other","broadcastToRoom":true,"workspaceInfo":{"name":"Renamed"}})";

TEST_F(StoreChangeEvents, WorkspaceUpdatesPatchOnlyAListedWorkspaceAndKeepTheListState) {
    // Not requested: nothing to patch.
    store->handleChangeNotify(recorded("WorkspaceUpdated", kRenameW1));
    EXPECT_EQ(store->allWorkspaces.get().state(), State::notRequested);

    store->allWorkspaces.set(Loadable<AnyStreamable<WorkspaceData>>::failed(
        AnyStreamable<WorkspaceData>{{workspace("w0", "Zero"), workspace("w1", "One")}, std::nullopt},
        orvane::essentials::LoadableError::notFound()));
    store->handleChangeNotify(recorded("WorkspaceUpdated", kRenameW1));
    const auto& list = store->allWorkspaces.get();
    EXPECT_EQ(list.state(), State::failed);
    ASSERT_EQ(list.data()->items.size(), 2u);
    EXPECT_EQ(list.data()->items[0].name, "Zero");
    EXPECT_EQ(list.data()->items[1].name, "Renamed");

    // An unknown workspace and member events change nothing.
    const auto before = store->allWorkspaces.get().data()->items;
    store->handleChangeNotify(recorded(
        "WorkspaceUpdated", R"({"workspaceId":"w9","memberId":"m","broadcastToRoom":true,"workspaceInfo":{"name":"X"}})"));
    EXPECT_EQ(store->allWorkspaces.get().data()->items, before);
    store->handleChangeNotify({});
    EXPECT_EQ(store->allWorkspaces.get().data()->items, before);
}

TEST_F(StoreChangeEvents, StarsApplyOnlyToTheSignedInMemberOfAKnownWorkspace) {
    store->allWorkspaces.set(Loadable<AnyStreamable<WorkspaceData>>::loaded({{workspace("w1", "One")}, std::nullopt}));
    cachePost("p1", false);
    struct Case {
        const char* name;
        const char* event;
        const char* data;
        bool starredAfter;
    };
    const std::vector<Case> cases{
        {"another member's star", "NuvloStarred", R"({"workspaceId":"w1","nuvloId":"p1","memberId":"other"})", false},
        {"unknown workspace", "NuvloStarred", R"({"workspaceId":"w9","nuvloId":"p1","memberId":"me"})", false},
        {"my star", "NuvloStarred", R"({"workspaceId":"w1","nuvloId":"p1","memberId":"me"})", true},
        {"another member's unstar", "NuvloUnstarred", R"({"workspaceId":"w1","nuvloId":"p1","memberId":"other"})", true},
        {"my unstar", "NuvloUnstarred", R"({"workspaceId":"w1","nuvloId":"p1","memberId":"me"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store->handleChangeNotify(recorded(c.event, c.data));
        EXPECT_EQ(store->nuvlos.get().at("p1").hasStarred, c.starredAfter);
    }
    // A post the store does not cache is not created by a star.
    store->handleChangeNotify(recorded("NuvloStarred", R"({"workspaceId":"w1","nuvloId":"p2","memberId":"me"})"));
    EXPECT_FALSE(store->nuvlos.get().contains("p2"));
}

TEST_F(StoreChangeEvents, ThreadsUnreadCountOfKnownWorkspacesOnly) {
    store->allWorkspaces.set(Loadable<AnyStreamable<WorkspaceData>>::loaded({{workspace("w1", "One")}, std::nullopt}));
    store->handleChangeNotify(recorded("ThreadsUnreadCountUpdated",
                                       R"({"workspaceId":"w1","memberId":"me","broadcastToMember":true,"threadsUnreadCount":7})"));
    store->handleChangeNotify(recorded("ThreadsUnreadCountUpdated",
                                       R"({"workspaceId":"w9","memberId":"me","broadcastToMember":true,"threadsUnreadCount":3})"));
    EXPECT_EQ(store->workspacesThreadsUnreadCount.get(), (std::map<std::string, std::int64_t>{{"w1", 7}}));
    EXPECT_TRUE(store->workspacesDirectMessagesUnreadCount.get().empty());
}

}  // namespace
