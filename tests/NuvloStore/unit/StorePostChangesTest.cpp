/*
 * Checks how the store's cached posts and view lists change when a post is copied, viewed,
 * replaced, moved or removed while requests cannot succeed. The fixture fills the caches by hand;
 * a test then calls a store operation and compares the lists and the post cache with what they
 * were. Operations that send a request return a task, which runTask drives to its failure, so
 * changes shown early have to be taken back by then. Every test gets a store and a settings
 * directory of its own.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "NuvloStore/Services.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "Platform/Runtime/UserDefaults.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::core;
using nuvlo::store::NuvloStore;
using nuvlo::store::NuvloStoreError;
using nuvlo::testing::runTask;
template <class T>
using Loadable = orvane::essentials::Loadable<T>;
using IDs = std::vector<std::string>;

// Workspace "w1" (own member "me") with groups "g1" (view "v1") and "g2" (view "v2"); post "p1"
// of "g1" is cached and listed in "v1". The service is unreachable, so every request fails.
class StorePostChanges : public ::testing::Test {
protected:
    // The body runs after all members are built, so store is usable here although the initializer
    // list names only defaults.
    StorePostChanges() : defaults(directory.path().toStdString()) {
        WorkspaceData workspace;
        workspace.workspaceID = "w1";
        workspace.userMemberInfo.memberID = "me";
        store->allWorkspaces.set(Loadable<AnyStreamable<WorkspaceData>>::loaded({{workspace}, std::nullopt}));
        store->workspacesGroups.set({{"w1", Loadable<WorkspaceGroupsData>::loaded({{group("g1", "v1"), group("g2", "v2")}, {}})}});
        MemberData me;
        me.memberID = "me";
        MemberData other;
        other.memberID = "m2";
        store->workspacesMembers.set({{"w1", Loadable<AnyStreamable<MemberData>>::loaded({{me, other}, std::nullopt})}});
        NuvloData post;
        post.nuvloID = "p1";
        post.groupInfo.groupID = "g1";
        // The author, comment count and star differ from what a fresh copy should have, so a field
        // carried over by mistake would show.
        post.authorMemberInfo = other;
        post.commentCounts = 4;
        post.hasStarred = true;
        store->nuvlos.set({{"p1", post}});
        // "p9" is listed in "v2" but has no entry in nuvlos: a list may name a post that is not
        // cached.
        store->viewsNuvloIDs.set({{"v1", {{"NULL", listed({"p1"})}}}, {"v2", {{"NULL", listed({"p9"})}}}});
    }

    // Tasks still running could use the store or the defaults it points to, so they must end
    // before the members are destroyed.
    void TearDown() override {
        EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return !store->hasRunningTasks(); }));
    }

    static GroupData group(const std::string& id, const std::string& viewID) {
        GroupData value;
        value.groupID = id;
        ViewInfo view;
        view.viewID = viewID;
        value.viewInfo = {view};
        return value;
    }

    static Loadable<AnyQueryStreamable<std::string>> listed(IDs ids) {
        return Loadable<AnyQueryStreamable<std::string>>::loaded({std::move(ids), NextQuery{}});
    }

    // Returns a copy, so a result stays as it was when the lists change later. A missing view or
    // "NULL" key makes at() throw, which fails the test.
    IDs viewItems(const std::string& viewID) const { return store->viewsNuvloIDs.get().at(viewID).at("NULL").data()->items; }

    std::unique_ptr<NuvloStore> makeStore() {
        auto repository = nuvlo::store::NuvloWebRepository(services.urlSession, services.authMiddleware,
                                                           "https://127.0.0.1:9", {}, [] {});
        return std::make_unique<NuvloStore>(std::move(repository), services, NuvloStore::Settings{&defaults});
    }

    // The order of these members matters: defaults needs the directory's path, and makeStore()
    // reads services and defaults. Destruction runs in reverse, so the store goes first and the
    // directory last.
    QTemporaryDir directory;
    nuvlo::platform::UserDefaults defaults;
    const nuvlo::store::Services services = nuvlo::store::makeServices();
    std::unique_ptr<NuvloStore> store = makeStore();
};

TEST_F(StorePostChanges, ACopyIsShownInTheTargetGroupUntilItsRequestFails) {
    store->workspacesNuvloIDs.set({{"w1", Loadable<AnyStreamable<std::string>>::loaded({{"p1"}, std::nullopt})}});
    // The task is kept instead of run to its end, so the checks below see the early change before
    // the failure undoes it.
    auto copying = store->copyNuvlo("p1", "g2", std::nullopt);
    // While the request runs: a fresh copy by the signed-in member, listed in the target group
    // only.
    const IDs shown = viewItems("v2");
    ASSERT_EQ(shown.size(), 2u);
    // The copy goes ahead of "p9", so the first item is its temporary ID.
    const std::string temporaryID = shown.front();
    EXPECT_EQ(temporaryID.size(), 36u);
    EXPECT_EQ(viewItems("v1"), IDs{"p1"});
    // This refers to the cached entry, which the failure erases, so it is read only before the
    // task is run.
    const auto& copy = store->nuvlos.get().at(temporaryID);
    EXPECT_EQ(copy.groupInfo.groupID, "g2");
    EXPECT_EQ(copy.authorMemberInfo.memberID, "me");
    EXPECT_EQ(copy.commentCounts, 0);
    EXPECT_FALSE(copy.hasStarred);

    EXPECT_ANY_THROW(runTask(std::move(copying)));
    EXPECT_EQ(viewItems("v2"), IDs{"p9"});
    EXPECT_EQ(store->workspacesNuvloIDs.get().at("w1").data()->items, IDs{"p1"}) << "the copy left the workspace list too";
    EXPECT_FALSE(store->nuvlos.get().contains(temporaryID));
    EXPECT_EQ(store->nuvlos.get().size(), 1u);
}

// The error names the unknown ID instead of reporting a failed request, and neither the target
// list nor the cache gains an entry.
TEST_F(StorePostChanges, CopyingAnUncachedPostChangesNothing) {
    try {
        runTask(store->copyNuvlo("p-unknown", "g2", std::nullopt));
        FAIL() << "copied a post the store does not hold";
    } catch (const NuvloStoreError& error) {
        EXPECT_EQ(error.kind(), NuvloStoreError::Kind::invalidNuvloID);
        EXPECT_EQ(error.id(), "p-unknown");
    }
    EXPECT_EQ(viewItems("v2"), IDs{"p9"});
    EXPECT_EQ(store->nuvlos.get().size(), 1u);
}

// The three steps share one store, so each starts from the viewers and the error history left by
// the one before.
TEST_F(StorePostChanges, AFailedLastViewWithdrawsOnlyTheViewerItAdded) {
    const auto viewers = [&] {
        IDs ids;
        for (const auto& member : store->nuvlos.get().at("p1").viewedMemberInfo.members) ids.push_back(member.memberID);
        return ids;
    };
    // Not a viewer before: the failure takes the entry and the date back.
    EXPECT_ANY_THROW(runTask(store->addNuvloLastView("p1")));
    EXPECT_TRUE(viewers().empty());
    EXPECT_EQ(store->nuvlos.get().at("p1").viewedMemberInfo.counts, 0);
    EXPECT_FALSE(store->nuvlos.get().at("p1").lastViewInfo.lastViewedAt.has_value());

    // A viewer before: the entry stays.
    store->markNuvloViewed("me", "p1");
    EXPECT_ANY_THROW(runTask(store->addNuvloLastView("p1")));
    EXPECT_EQ(viewers(), IDs{"me"});
    // A count of 1 shows both that the failure kept the earlier entry and that viewing again did
    // not add a second one.
    EXPECT_EQ(store->nuvlos.get().at("p1").viewedMemberInfo.counts, 1);

    // The publishing form reports instead of throwing.
    runTask(store->addNuvloLastViewPublishingError("p1"));
    // Exactly one entry also shows that the two throwing calls above recorded nothing in the
    // history.
    EXPECT_EQ(store->historyErrors.get().size(), 1u);
}

TEST_F(StorePostChanges, ReplaceAndRemoveWorkByIDAndSkipWhatIsMissing) {
    NuvloData renamed = store->nuvlos.get().at("p1");
    renamed.nuvloID = "p1-new";
    store->replaceNuvlo(store->nuvlos.get().at("p1"), renamed, std::nullopt);
    // The new ID takes the old one's place in the list, and the cache drops the old key.
    EXPECT_EQ(viewItems("v1"), IDs{"p1-new"});
    EXPECT_FALSE(store->nuvlos.get().contains("p1"));

    // With the group given, the ID leaves its lists even when the post is not cached.
    store->removeNuvlo("p9", StorePostChanges::group("g2", "v2"));
    EXPECT_TRUE(viewItems("v2").empty());
    // Uncached posts and unknown groups are skipped.
    store->moveNuvlo("p-unknown");
    store->removeNuvlo("p-unknown", std::nullopt);
    // "p1-new" is cached but "me" is not among its viewers, so there is no entry to withdraw.
    store->unmarkNuvloViewed("me", "p1-new");
    EXPECT_EQ(store->nuvlos.get().size(), 1u);
}

}  // namespace
