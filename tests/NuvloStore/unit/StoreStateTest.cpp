/*
 * Checks the state the store derives and keeps by itself: selectors that join ID lists with
 * caches, selections remembered in the user defaults, the error history, view lists prepared when
 * groups are written, lookups and the reset. Small builders make workspaces, groups and posts; the
 * tests write them into the store's observable values and read the results through its selectors.
 * Some writes have further effects, so order counts: a selected group is remembered only under a
 * current workspace, and view lists are prepared only for workspaces already listed. The last test
 * needs no store and checks how application IDs are classed as sandbox ones.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NuvloStore/Services.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "Platform/Runtime/UserDefaults.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::core;
using nuvlo::store::NuvloStore;
using nuvlo::store::NuvloStoreError;
template <class T>
using Loadable = orvane::essentials::Loadable<T>;
using Kind = NuvloStoreError::Kind;

// The member ID is the signed-in user's own one in this workspace, which is where currentMember()
// and the queries of prepared view lists get it from.
WorkspaceData workspace(const std::string& id, const std::string& memberID) {
    WorkspaceData value;
    value.workspaceID = id;
    value.name = id;
    value.userMemberInfo.memberID = memberID;
    return value;
}

// An empty name falls back to the ID. Passing a name tells apart two groups with the same ID, as
// with "team" and "personal" for "g-1". The view IDs are taken by value, so the loop may move them
// out.
GroupData group(const std::string& id, std::vector<std::string> viewIDs = {}, const std::string& name = "") {
    GroupData value;
    value.groupID = id;
    value.name = name.empty() ? id : name;
    for (auto& viewID : viewIDs) {
        ViewInfo view;
        view.viewID = std::move(viewID);
        value.viewInfo.push_back(std::move(view));
    }
    return value;
}

// Without a group ID the post belongs to no group, and a workspace lookup then has to go by the
// author. An author left out is an empty member ID, not a missing one.
NuvloData post(const std::string& id, std::optional<std::string> groupID = std::nullopt, double createAt = 0,
               const std::string& author = "") {
    NuvloData value;
    value.nuvloID = id;
    value.groupInfo.groupID = std::move(groupID);
    value.createAt = nuvlo::runtime::Date::fromSecondsSince1970(createAt);
    value.authorMemberInfo.memberID = author;
    return value;
}

// Keeps order and repeats, so comparing the result checks both.
std::vector<std::string> ids(const std::vector<NuvloData>& posts) {
    std::vector<std::string> result;
    for (const auto& p : posts) result.push_back(p.nuvloID);
    return result;
}

// A store over a repository that is never reached: these tests only change state directly.
class StoreState : public ::testing::Test {
protected:
    StoreState() : defaults(directory.path().toStdString()) {}

    void TearDown() override {
        // Let the tasks the store queued (marking selected groups as read) run out.
        EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return !store->hasRunningTasks(); }));
    }

    // Runs as the initializer of store, when services and defaults are already built. The store
    // receives the address of defaults, so a test can read and write the same settings behind its
    // back.
    std::unique_ptr<NuvloStore> makeStore() {
        auto repository = nuvlo::store::NuvloWebRepository(services.urlSession, services.authMiddleware,
                                                           "https://127.0.0.1:9", {}, [] {});
        return std::make_unique<NuvloStore>(std::move(repository), services, NuvloStore::Settings{&defaults});
    }

    void loadWorkspaces(std::vector<WorkspaceData> list) {
        store->allWorkspaces.set(Loadable<AnyStreamable<WorkspaceData>>::loaded({std::move(list), std::nullopt}));
    }

    // Replaces the entry of this one workspace and leaves the others alone. The write goes through
    // workspacesGroups, so it also sets off the preparing of view lists. The lambda moves the
    // lists out of the parameters, so it is good for one call only.
    void loadGroups(const std::string& workspaceID, std::vector<GroupData> team, std::vector<GroupData> personal = {}) {
        store->workspacesGroups.modify([&](auto& all) {
            all[workspaceID] = Loadable<WorkspaceGroupsData>::loaded({std::move(team), std::move(personal)});
        });
    }

    // Members are built from top to bottom and destroyed in reverse: the directory must exist
    // before defaults, and defaults and services must outlive the store.
    QTemporaryDir directory;
    nuvlo::platform::UserDefaults defaults;
    const nuvlo::store::Services services = nuvlo::store::makeServices();
    std::unique_ptr<NuvloStore> store = makeStore();
};

TEST_F(StoreState, WorkspaceSelectorsFollowTheRememberedID) {
    // A fresh store has no remembered ID, so the selectors give an empty list or no value instead
    // of failing.
    EXPECT_TRUE(store->workspaces().empty());
    EXPECT_FALSE(store->currentWorkspace());
    EXPECT_FALSE(store->currentWorkspaceGroups());

    // Loading keeps showing the last list.
    store->allWorkspaces.set(Loadable<AnyStreamable<WorkspaceData>>::isLoading(
        AnyStreamable<WorkspaceData>{{workspace("w-1", "m-1"), workspace("w-2", "m-2")}, std::nullopt}));
    EXPECT_EQ(store->workspaces().size(), 2u);

    // An ID that names no loaded workspace: no workspace, but the entries filed under it.
    store->setCurrentWorkspaceID("w-9");
    store->workspacesMembers.modify([](auto& all) {
        all["w-9"] = Loadable<AnyStreamable<MemberData>>::loaded({{MemberData{}}, std::nullopt});
    });
    EXPECT_FALSE(store->currentWorkspace());
    EXPECT_FALSE(store->currentWorkspaceGroups());
    // Members are found by the remembered ID itself, so they are there even though no workspace
    // "w-9" is listed; the groups selector above needs the workspace.
    EXPECT_EQ(store->currentWorkspaceMembers().state(), orvane::essentials::LoadableState::loaded);

    store->setCurrentWorkspaceID("w-2");
    // No members were loaded for "w-2", so this can only come from the workspace's own member
    // info.
    EXPECT_EQ(store->currentMember()->memberID, "m-2");
    ASSERT_TRUE(store->currentWorkspaceGroups());
    // A known workspace without a groups entry gives a value in the notRequested state, unlike the
    // unknown workspace above, which gives no value at all.
    EXPECT_EQ(store->currentWorkspaceGroups()->state(), orvane::essentials::LoadableState::notRequested);
}

TEST_F(StoreState, GroupsViewsAndPostsOfGroups) {
    // The same ID as a personal and a team group: the team group wins.
    loadGroups("w-1", {group("g-1", {"v-1", "v-2"}, "team")}, {group("g-1", {}, "personal"), group("g-2", {"v-3"})});
    EXPECT_EQ(store->groups().at("g-1").name, "team");
    // The three are "v-1" and "v-2" of the team group and "v-3" of "g-2"; the personal "g-1" has
    // none.
    EXPECT_EQ(store->views().size(), 3u);

    store->nuvlos.set({{"a", post("a")}, {"b", post("b")}, {"c", post("c")}});
    store->viewsNuvloIDs.set({
        {"v-1", {{"NULL", Loadable<AnyQueryStreamable<std::string>>::loaded({{"a", "b"}, std::nullopt})}}},
        {"v-2", {{"NULL", Loadable<AnyQueryStreamable<std::string>>::loaded({{"c", "a"}, std::nullopt})}}},
    });
    // A post in two views of the group shows once, at its first place.
    EXPECT_EQ(ids(store->groupsNuvlos().at("g-1")), (std::vector<std::string>{"a", "b", "c"}));
    // The view "v-3" has no list, yet "g-2" must still be a key with an empty result, since at()
    // would throw otherwise.
    EXPECT_TRUE(store->groupsNuvlos().at("g-2").empty());

    store->currentGroupID.set("g-2");
    store->currentGroupViewID.set("v-1");
    // The current view may belong to another group.
    EXPECT_EQ(store->currentGroupView()->viewID, "v-1");
}

TEST_F(StoreState, IDListsResolveThroughTheCaches) {
    store->nuvlos.set({{"a", post("a")}, {"b", post("b")}});
    const auto cursor = nuvlo::runtime::Date::fromSecondsSince1970(77);
    // setFailed comes after loading and keeps the data, which gives an entry that is failed and
    // still has items to resolve.
    auto failed = Loadable<AnyStreamable<std::string>>::loaded({{"b", "gone"}, cursor});
    failed.setFailed(orvane::essentials::LoadableError::notFound());
    store->workspaceThreadIDs.set({
        {"w-1", Loadable<AnyStreamable<std::string>>::loaded({{"a", "x", "b", "a"}, cursor})},
        {"w-2", failed},
        {"w-3", {}},
    });
    const auto threads = store->workspacesThreads();
    ASSERT_EQ(threads.size(), 3u);
    // IDs without a cached post are dropped while order and repeats stay: "a", "x", "b", "a"
    // becomes "a", "b", "a". This differs from groupsNuvlos(), where a post shows once.
    EXPECT_EQ(ids(threads.at("w-1").data()->items), (std::vector<std::string>{"a", "b", "a"}));
    // The cursor passes through unchanged even though one ID was dropped.
    EXPECT_EQ(threads.at("w-1").data()->nextTs, cursor);
    EXPECT_EQ(threads.at("w-2").state(), orvane::essentials::LoadableState::failed);
    EXPECT_EQ(ids(threads.at("w-2").data()->items), (std::vector<std::string>{"b"}));
    EXPECT_EQ(threads.at("w-3").state(), orvane::essentials::LoadableState::notRequested);
}

TEST_F(StoreState, SelectionsAreRememberedOnlyWhereTheyBelong) {
    // No current workspace: nothing remembered.
    store->currentGroupID.set("g-1");
    EXPECT_TRUE(store->lastWorkspacesGroupID().empty());

    loadWorkspaces({workspace("w-1", "m-1")});
    store->setCurrentWorkspaceID("w-1");
    store->currentGroupID.set("g-1");
    // Clearing the selection does not forget the group: the map below still leads from "w-1" to
    // "g-1".
    store->currentGroupID.set(std::nullopt);
    EXPECT_EQ(store->lastWorkspacesGroupID(), (NuvloStore::IDMap{{"w-1", "g-1"}}));

    // A view is remembered for the current group only when that group is known.
    store->currentGroupViewID.set("v-1");
    EXPECT_TRUE(store->lastGroupsViewID().empty());
    loadGroups("w-1", {group("g-1", {"v-1"})});
    // The group is selected again because it was cleared above; this time it is also loaded, so a
    // view can be filed under it.
    store->currentGroupID.set("g-1");
    store->currentGroupViewID.set("v-1");
    // The later view replaces the earlier one. "v-2" is not among the views of "g-1", so only the
    // group has to be known, not the view.
    store->currentGroupViewID.set("v-2");
    EXPECT_EQ(store->lastGroupsViewID(), (NuvloStore::IDMap{{"g-1", "v-2"}}));
}

TEST_F(StoreState, UnreadableRememberedTextReadsAsTheDefault) {
    defaults.setString("currentWorkspaceID", "w-1");  // not the JSON text of a string
    // This is valid JSON, but an array where an object of IDs is expected, so it reads as an empty
    // map.
    defaults.setString("lastWorkspacesGroupID", "[\"g-1\"]");
    EXPECT_FALSE(store->currentWorkspaceID());
    EXPECT_TRUE(store->lastWorkspacesGroupID().empty());

    loadWorkspaces({workspace("w-1", "m-1")});
    store->setCurrentWorkspaceID("w-1");
    store->currentGroupID.set("g-7");
    // The new entry starts from the empty default, so the unreadable text is replaced as a whole
    // by a proper JSON object.
    EXPECT_EQ(defaults.string("lastWorkspacesGroupID"), R"({"w-1":"g-7"})");
    // The stored text includes the quotes, five characters for "w-1"; the bare three characters
    // set at the start did not read as a string.
    EXPECT_EQ(defaults.string("currentWorkspaceID"), "\"w-1\"");
}

TEST_F(StoreState, ErrorHistoryKeepsTheLastHundred) {
    store->error.set(NuvloStoreError::unauthorized());
    store->error.set(NuvloStoreError::unauthorized());
    store->error.set(std::nullopt);
    // Two equal errors count twice, and clearing the error adds no entry.
    EXPECT_EQ(store->historyErrors.get().size(), 2u);

    for (int i = 0; i < 150; ++i) store->error.set(NuvloStoreError::invalidGroupID(std::to_string(i)));
    const auto& history = store->historyErrors.get();
    ASSERT_EQ(history.size(), NuvloStore::kHistoryLimit);
    // The history has received 2 + 150 = 152 errors, so the oldest 52 are gone: both unauthorized
    // ones and the IDs "0" to "49". What remains runs from "50" to "149".
    EXPECT_EQ(history.front().id(), "50");
    EXPECT_EQ(history.back().id(), "149");
}

TEST_F(StoreState, EveryWriteOfTheGroupsPreparesNewViews) {
    // The workspace must be listed before the groups are written, because the prepared queries
    // take their member ID from it.
    loadWorkspaces({workspace("w-1", "m-1")});
    // An entry that exists (even empty) is never touched.
    store->viewsNuvloIDs.set({{"v-keep", {}}});
    loadGroups("w-1", {group("g-1", {"v-1", "v-2"}), group("g-2", {"v-3", "v-keep"})}, {group("g-3", {"v-5"})});
    const auto& lists = store->viewsNuvloIDs.get();
    // Four new lists, for "v-1", "v-2", "v-3" and "v-5", join the existing "v-keep". Views of
    // personal groups are prepared as well.
    EXPECT_EQ(lists.size(), 5u);
    EXPECT_TRUE(lists.at("v-keep").empty());
    ASSERT_TRUE(lists.at("v-5").contains("NULL"));
    const auto& first = lists.at("v-1").at("NULL");
    // A prepared list counts as loaded although nothing was fetched. What is still to be asked for
    // is in its nextQuery, with a limit of 20 and the workspace's own member "m-1".
    EXPECT_EQ(first.state(), orvane::essentials::LoadableState::loaded);
    EXPECT_EQ(first.data()->nextQuery->limit, 20);
    EXPECT_EQ(first.data()->nextQuery->memberID, "m-1");

    // Removing a group keeps its views' lists; a removed list comes back on the next write.
    store->viewsNuvloIDs.modify([](auto& all) { all.erase("v-1"); });
    // This write leaves only "g-1" in the workspace. "v-1" was erased and is prepared anew, while
    // "v-3" stays although its group is gone.
    loadGroups("w-1", {group("g-1", {"v-1"})});
    EXPECT_TRUE(store->viewsNuvloIDs.get().contains("v-1"));
    EXPECT_TRUE(store->viewsNuvloIDs.get().contains("v-3"));

    // A workspace the store does not list prepares nothing.
    loadGroups("w-unknown", {group("g-9", {"v-9"})});
    EXPECT_FALSE(store->viewsNuvloIDs.get().contains("v-9"));
}

TEST_F(StoreState, Lookups) {
    loadWorkspaces({workspace("w-1", "m-1"), workspace("w-2", "m-2")});
    loadGroups("w-1", {group("g-team", {"v-1"})}, {group("g-own", {"v-2"})});
    // A loading entry that still has its last data; lookups must find groups in it too.
    auto loading = Loadable<WorkspaceGroupsData>::isLoading(WorkspaceGroupsData{{group("g-2", {"v-3"})}, {}});
    store->workspacesGroups.modify([&](auto& all) {
        all["w-2"] = loading;
        // "w-gone" has groups but is missing from the workspace list, so a lookup finds the group
        // and then fails on the workspace. "w-none" has no data at all and must be passed over.
        all["w-gone"] = Loadable<WorkspaceGroupsData>::loaded({{group("g-orphan")}, {}});
        all["w-none"] = Loadable<WorkspaceGroupsData>{};
    });
    store->workspacesMembers.modify([](auto& all) {
        MemberData author;
        author.memberID = "m-author";
        all["w-2"] = Loadable<AnyStreamable<MemberData>>::loaded({{author}, std::nullopt});
    });
    // One post with a group, one that can be placed only through its author, and one whose author
    // is in no loaded member list.
    store->nuvlos.set({{"n-1", post("n-1", "g-team")},
                       {"n-nogroup", post("n-nogroup", std::nullopt, 0, "m-author")},
                       {"n-stranger", post("n-stranger", std::nullopt, 0, "m-unknown")}});

    const auto workspaceOf = [](const WorkspaceData& w) { return w.workspaceID; };
    const auto groupOf = [](const GroupData& g) { return g.groupID; };
    using Lookup = std::function<std::string()>;
    // Each row either names the ID to be found or leaves it empty and gives the kind and ID of the
    // expected error. The kind in a successful row is only a filler and is not compared.
    const struct {
        const char* name;
        Lookup lookup;
        std::string found;  // empty: fails
        Kind kind;
        std::optional<std::string> id;
    } cases[] = {
        {"team group", [&] { return workspaceOf(store->getWorkspaceOfGroup("g-team")); }, "w-1", {}, {}},
        {"personal group", [&] { return workspaceOf(store->getWorkspaceOfGroup("g-own")); }, "w-1", {}, {}},
        {"group of a loading entry", [&] { return workspaceOf(store->getWorkspaceOfGroup("g-2")); }, "w-2", {}, {}},
        {"group of an unlisted workspace", [&] { return workspaceOf(store->getWorkspaceOfGroup("g-orphan")); }, "",
         Kind::invalidWorkspaceID, "w-gone"},
        {"unknown group", [&] { return workspaceOf(store->getWorkspaceOfGroup("g-x")); }, "", Kind::invalidGroupID, "g-x"},
        {"no group", [&] { return workspaceOf(store->getWorkspaceOfGroup(std::nullopt)); }, "", Kind::invalidGroupID, std::nullopt},
        {"member", [&] { return workspaceOf(store->getWorkspaceOfMember("m-author")); }, "w-2", {}, {}},
        {"no member", [&] { return workspaceOf(store->getWorkspaceOfMember(std::nullopt)); }, "", Kind::invalidMemberID, std::nullopt},
        {"post", [&] { return groupOf(store->getGroupOfNuvlo("n-1")); }, "g-team", {}, {}},
        {"uncached post", [&] { return groupOf(store->getGroupOfNuvlo("n-x")); }, "", Kind::invalidNuvloID, "n-x"},
        {"post without group", [&] { return groupOf(store->getGroupOfNuvlo("n-nogroup")); }, "", Kind::invalidGroupID, std::nullopt},
        {"workspace of post", [&] { return workspaceOf(store->getWorkspaceOfNuvlo("n-1")); }, "w-1", {}, {}},
        {"workspace of post by its author", [&] { return workspaceOf(store->getWorkspaceOfNuvlo("n-nogroup")); }, "w-2", {}, {}},
        {"author nowhere", [&] { return workspaceOf(store->getWorkspaceOfNuvlo("n-stranger")); }, "", Kind::invalidMemberID, "m-unknown"},
        {"uncached post, no fallback", [&] { return workspaceOf(store->getWorkspaceOfNuvlo("n-x")); }, "", Kind::invalidNuvloID, "n-x"},
        {"no post", [&] { return workspaceOf(store->getWorkspaceOfNuvlo(std::nullopt)); }, "", Kind::invalidNuvloID, std::nullopt},
        {"view", [&] { return groupOf(store->getGroupOfView("v-2")); }, "g-own", {}, {}},
        {"unknown view", [&] { return groupOf(store->getGroupOfView("v-x")); }, "", Kind::invalidViewID, "v-x"},
        {"workspace of view", [&] { return workspaceOf(store->getWorkspaceOfView("v-3")); }, "w-2", {}, {}},
    };
    for (const auto& c : cases) {
        try {
            // A failing lookup throws before the comparison and is checked in the handler. If a
            // row that should fail returns an ID, that ID differs from the empty text and the row
            // is reported here.
            EXPECT_EQ(c.lookup(), c.found) << c.name;
        } catch (const NuvloStoreError& error) {
            EXPECT_TRUE(c.found.empty()) << c.name << ": " << error.what();
            EXPECT_EQ(error.kind(), c.kind) << c.name;
            EXPECT_EQ(error.id(), c.id) << c.name;
        }
    }

    // The current post and view lead to the current group, whatever the post says.
    store->currentGroupID.set("g-2");
    store->currentNuvloID.set("n-x");
    store->currentGroupViewID.set("v-1");
    EXPECT_EQ(store->getGroupOfNuvlo("n-x").groupID, "g-2");
    EXPECT_EQ(store->getGroupOfView("v-1").groupID, "g-2");
}

TEST_F(StoreState, ResetLeavesNothingOfTheAccount) {
    // Workspace, groups and selections are set in this order so that the remembered group and view
    // are really filled; otherwise the checks for empty maps would prove nothing.
    loadWorkspaces({workspace("w-1", "m-1")});
    store->setCurrentWorkspaceID("w-1");
    loadGroups("w-1", {group("g-1", {"v-1"})});
    store->currentGroupID.set("g-1");
    store->currentGroupViewID.set("v-1");
    store->deviceToken.set("device");
    store->userInfo.set(Loadable<std::optional<UserInfo>>::loaded(UserInfo{{"u-1", "Ann", std::nullopt, ""}, "t"}));
    store->workspacesMemoryGroups.modify([](auto& all) { all["w-1"] = Loadable<WorkspaceMemoryGroupsData>{}; });
    store->nuvlos.set({{"a", post("a")}});
    store->groupsPinNuvloIDs.set({{"g-1", {"a"}}});
    store->starredNuvloIDs.modify([](auto& all) { all["w-1"] = {}; });
    store->workspacesNuvloIDs.modify([](auto& all) { all["w-1"] = {}; });
    store->groupsNuvloIDs.modify([](auto& all) { all["g-1"] = {}; });
    // Fills both the current error and the history, which the reset has to clear separately.
    store->error.set(NuvloStoreError::unauthorized());
    const auto aiSignal = store->aiAgentState.get().updateMessagePublisher;
    const auto generation = store->generation();

    int changes = 0;
    // Subscribed only after the state is filled, so the counter sees the changes made by the
    // resets alone.
    auto counting = store->changed.subscribe([&] { ++changes; });
    store->reinit();
    store->reinit();  // a second reset changes nothing more

    // Each reset raises the generation by one, even the second, which finds nothing left to clear.
    EXPECT_EQ(store->generation(), generation + 2);
    EXPECT_GT(changes, 0);
    EXPECT_EQ(store->userInfo.get().state(), orvane::essentials::LoadableState::notRequested);
    EXPECT_EQ(store->allWorkspaces.get().state(), orvane::essentials::LoadableState::notRequested);
    // The remembered IDs are kept in the user defaults, so clearing the values in memory alone
    // would leave them behind.
    EXPECT_FALSE(store->currentWorkspaceID());
    EXPECT_TRUE(store->lastWorkspacesGroupID().empty());
    EXPECT_TRUE(store->lastGroupsViewID().empty());
    EXPECT_FALSE(store->currentGroupID.get());
    EXPECT_FALSE(store->currentGroupViewID.get());
    EXPECT_TRUE(store->workspacesGroups.get().empty());
    EXPECT_TRUE(store->workspacesMemoryGroups.get().empty());
    EXPECT_TRUE(store->viewsNuvloIDs.get().empty());
    EXPECT_TRUE(store->nuvlos.get().empty());
    EXPECT_TRUE(store->groupsPinNuvloIDs.get().empty());
    EXPECT_TRUE(store->starredNuvloIDs.get().empty());
    EXPECT_TRUE(store->workspacesNuvloIDs.get().empty());
    EXPECT_TRUE(store->groupsNuvloIDs.get().empty());
    EXPECT_FALSE(store->error.get());
    EXPECT_TRUE(store->historyErrors.get().empty());
    // The reset puts a new publisher in place, so the one taken before is no longer the store's.
    EXPECT_NE(store->aiAgentState.get().updateMessagePublisher, aiSignal);
    // The device's push token is not the account's.
    EXPECT_EQ(store->deviceToken.get(), "device");
}

// "Debug" counts at the start or the end of the ID and needs no dot before it, but the case must
// match: "debug" and "DEBUG" do not count.
TEST(StoreSandbox, DebugBuildsAreTheSandboxOnes) {
    EXPECT_TRUE(NuvloStore::isSandboxApplication("app.nuvlo.Debug"));
    EXPECT_TRUE(NuvloStore::isSandboxApplication("DebugBuild"));
    EXPECT_FALSE(NuvloStore::isSandboxApplication("app.nuvlo.debug"));
    EXPECT_FALSE(NuvloStore::isSandboxApplication("app.nuvlo.DEBUG"));
    EXPECT_FALSE(NuvloStore::isSandboxApplication("app.nuvlo"));
}

}  // namespace
