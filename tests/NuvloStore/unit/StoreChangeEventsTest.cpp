/*
 * Feeds recorded websocket change events to the store's handleChangeNotify and checks what happens
 * to its cached workspaces, posts, comments, pins and counts. Event data is written as JSON,
 * wrapped and decoded by recorded(), handled, and the result is read back from the store's state.
 * The base fixture starts with an empty store; StorePostChangeEvents fills one workspace with
 * groups, views, members and posts. The rules that recur are that events of unlisted workspaces
 * change nothing, that a repeated event lists nothing twice, and that stars and unread counts
 * apply only to the signed-in member, "me".
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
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
    // eventData is spliced in unquoted, so it has to be a complete JSON value; a plain word would
    // make the whole text invalid.
    const std::string text = R"({"codes":{"c1":{"version":1,"latestChangeEvent":{"event":")" + event +
                             R"(","eventData":)" + eventData + R"(},"trigger":{}}}})";
    return {coding::decodeJSON<ChangeNotifyData>(text)};
}

WorkspaceData workspace(const std::string& id, const std::string& name) {
    WorkspaceData value;
    value.workspaceID = id;
    value.name = name;
    // This is what makes "me" the signed-in member in these tests: the store knows its own member
    // through the workspace entry, so an unlisted workspace has no "me".
    value.userMemberInfo.memberID = "me";
    return value;
}

class StoreChangeEvents : public ::testing::Test {
protected:
    // The directory is declared before defaults, so its path is ready when this runs.
    StoreChangeEvents() : defaults(directory.path().toStdString()) {}

    void TearDown() override {
        // Lets tasks that an event may have started finish before the store and its services are
        // destroyed.
        EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return !store->hasRunningTasks(); }));
    }

    std::unique_ptr<NuvloStore> makeStore() {
        auto repository = nuvlo::store::NuvloWebRepository(services.urlSession, services.authMiddleware,
                                                           "https://127.0.0.1:9", {}, [] {});
        return std::make_unique<NuvloStore>(std::move(repository), services, NuvloStore::Settings{&defaults});
    }

    // Puts a post into the cache by id and nowhere else: no view or workspace list mentions it.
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

// The rename is made by "other", so it shows that workspace updates apply whoever caused them,
// unlike stars.
const std::string kRenameW1 =
    R"({"workspaceId":"w1","memberId":"other","broadcastToRoom":true,"workspaceInfo":{"name":"Renamed"}})";

TEST_F(StoreChangeEvents, WorkspaceUpdatesPatchOnlyAListedWorkspaceAndKeepTheListState) {
    // Not requested: nothing to patch.
    store->handleChangeNotify(recorded("WorkspaceUpdated", kRenameW1));
    EXPECT_EQ(store->allWorkspaces.get().state(), State::notRequested);

    // A failed state that still holds data is chosen on purpose: a patch that simply stored a
    // loaded list would pass the name checks but lose this state.
    store->allWorkspaces.set(Loadable<AnyStreamable<WorkspaceData>>::failed(
        AnyStreamable<WorkspaceData>{{workspace("w0", "Zero"), workspace("w1", "One")}, std::nullopt},
        orvane::essentials::LoadableError::notFound()));
    store->handleChangeNotify(recorded("WorkspaceUpdated", kRenameW1));
    const auto& list = store->allWorkspaces.get();
    EXPECT_EQ(list.state(), State::failed);
    ASSERT_EQ(list.data()->items.size(), 2u);
    // "w0" stands ahead of the renamed workspace, so the test would catch a patch that took the
    // first entry instead of matching the id.
    EXPECT_EQ(list.data()->items[0].name, "Zero");
    EXPECT_EQ(list.data()->items[1].name, "Renamed");

    // An unknown workspace and member events change nothing.
    const auto before = store->allWorkspaces.get().data()->items;
    store->handleChangeNotify(recorded(
        "WorkspaceUpdated", R"({"workspaceId":"w9","memberId":"m","broadcastToRoom":true,"workspaceInfo":{"name":"X"}})"));
    EXPECT_EQ(store->allWorkspaces.get().data()->items, before);
    // A notification without any entry is accepted and changes nothing.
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
    // The cases run in order on the same post, and each starts from the result of the one before:
    // false, false, true, true, false. The foreign unstar comes after "my star" so that there is a
    // star it could wrongly remove.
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
    // Stars change cached posts only. Creating "p2" here would leave an entry with nothing in it
    // but a star.
    EXPECT_FALSE(store->nuvlos.get().contains("p2"));
}

TEST_F(StoreChangeEvents, UnreadCountsOfTheSignedInMemberGoToTheirOwnMap) {
    store->allWorkspaces.set(Loadable<AnyStreamable<WorkspaceData>>::loaded({{workspace("w1", "One")}, std::nullopt}));
    // Builds the data for both kinds of count event. The key stays threadsUnreadCount for direct
    // messages too, so the event's name alone decides which map receives the number.
    const auto count = [](const char* workspaceID, const char* memberID, int value) {
        return std::string(R"({"workspaceId":")") + workspaceID + R"(","memberId":")" + memberID +
               R"(","broadcastToMember":true,"threadsUnreadCount":)" + std::to_string(value) + "}";
    };
    store->handleChangeNotify(recorded("ThreadsUnreadCountUpdated", count("w1", "me", 7)));
    store->handleChangeNotify(recorded("DMUnreadCountUpdated", count("w1", "me", 2)));
    // Another member's counts and counts of unknown workspaces are not ours.
    store->handleChangeNotify(recorded("ThreadsUnreadCountUpdated", count("w1", "other", 40)));
    store->handleChangeNotify(recorded("DMUnreadCountUpdated", count("w1", "other", 41)));
    store->handleChangeNotify(recorded("ThreadsUnreadCountUpdated", count("w9", "me", 3)));
    using Counts = std::map<std::string, std::int64_t>;
    // Comparing whole maps also proves that "w9" got no entry and that neither count went into the
    // other's map. The 40 and 41 sent for "other" would have replaced 7 and 2.
    EXPECT_EQ(store->workspacesThreadsUnreadCount.get(), (Counts{{"w1", 7}}));
    EXPECT_EQ(store->workspacesDirectMessagesUnreadCount.get(), (Counts{{"w1", 2}}));
}

// Workspace "w1" with groups "g1" (view "v1", one "NULL" section) and "g2" (view "v2"), members
// "me" and "m2", and posts "p1" and "p2" cached and listed in "v1".
class StorePostChangeEvents : public StoreChangeEvents {
protected:
    // The base fixture's members, the store among them, are complete before this body runs, so it
    // can fill the store directly.
    StorePostChangeEvents() {
        store->allWorkspaces.set(Loadable<AnyStreamable<WorkspaceData>>::loaded({{workspace("w1", "One")}, std::nullopt}));
        store->workspacesGroups.set({{"w1", Loadable<WorkspaceGroupsData>::loaded({{group("g1", "v1"), group("g2", "v2")}, {}})}});
        MemberData me;
        me.memberID = "me";
        MemberData other;
        other.memberID = "m2";
        store->workspacesMembers.set({{"w1", Loadable<AnyStreamable<MemberData>>::loaded({{me, other}, std::nullopt})}});
        // The cached title is "old" while postData sends "new", so a test can tell whether an
        // event's contents were taken over.
        for (const auto* id : {"p1", "p2"}) store->nuvlos.modify([&](auto& all) { all[id] = post(id, "g1", "old"); });
        // "v2" gets a loaded but empty list, so that a post filed into it can be seen.
        store->viewsNuvloIDs.set({{"v1", {{"NULL", listed({"p1", "p2"})}}}, {"v2", {{"NULL", listed({})}}}});
        store->workspacesNuvloIDs.set({{"w1", Loadable<AnyStreamable<std::string>>::loaded({{"p1", "p2"}, std::nullopt})}});
    }

    static GroupData group(const std::string& id, const std::string& viewID) {
        GroupData value;
        value.groupID = id;
        ViewInfo view;
        view.viewID = viewID;
        // This is the link from group to view: an event names only the group, as channelId, and
        // the lists to change are found through the group's views.
        value.viewInfo = {view};
        return value;
    }

    static NuvloData post(const std::string& id, const std::string& groupID, const std::string& title) {
        NuvloData value;
        value.nuvloID = id;
        value.title = title;
        value.groupInfo.groupID = groupID;
        // The author is "m2", so these posts count as another member's.
        value.authorMemberInfo.memberID = "m2";
        return value;
    }

    static Loadable<AnyQueryStreamable<std::string>> listed(std::vector<std::string> ids) {
        return Loadable<AnyQueryStreamable<std::string>>::loaded({std::move(ids), NextQuery{}});
    }

    std::vector<std::string> viewItems(const std::string& viewID) const {
        // Each at() throws if the view or its "NULL" section is missing, which fails the test
        // instead of passing as an empty list.
        return store->viewsNuvloIDs.get().at(viewID).at("NULL").data()->items;
    }

    // Builds the data of a post event. `extra` is placed right after the nuvloId value, so it has
    // to begin with a comma, as in ,"afterNuvloId":"p1".
    static std::string postData(const std::string& id, const std::string& groupID, const std::string& extra = "") {
        return R"({"workspaceId":"w1","channelId":")" + groupID + R"(","nuvloId":")" + id + R"(")" + extra +
               R"(,"nuvloInfo":)" + coding::encodeJSON(post(id, groupID, "new")) + "}";
    }
};

TEST_F(StorePostChangeEvents, CreatedPostsAreFiledOnceIntoTheirGroupsLists) {
    // Another member's new post: at the front of its group's views and its workspace's list.
    store->handleChangeNotify(recorded("NuvloCreated", postData("p3", "g2")));
    EXPECT_EQ(viewItems("v2"), std::vector<std::string>{"p3"});
    // "p3" belongs to "g2", so the view of "g1" keeps its two posts. The workspace's list covers
    // all groups and goes from p1, p2 to p3, p1, p2.
    EXPECT_EQ(viewItems("v1"), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ(store->workspacesNuvloIDs.get().at("w1").data()->items, (std::vector<std::string>{"p3", "p1", "p2"}));
    // After a neighbour that the view lists.
    store->handleChangeNotify(recorded("NuvloCreated", postData("p4", "g1", R"(,"afterNuvloId":"p1")")));
    EXPECT_EQ(viewItems("v1"), (std::vector<std::string>{"p1", "p4", "p2"}));
    // The same event again (or the event of a post this store created itself) lists nothing twice.
    store->handleChangeNotify(recorded("NuvloCreated", postData("p4", "g1", R"(,"afterNuvloId":"p1")")));
    EXPECT_EQ(viewItems("v1"), (std::vector<std::string>{"p1", "p4", "p2"}));
    // A workspace this store does not know.
    auto unknown = postData("p5", "g1");
    // Replaces the first "w1" in the text, which is the event's own workspaceId, with an id of the
    // same length.
    unknown.replace(unknown.find("w1"), 2, "w9");
    store->handleChangeNotify(recorded("NuvloCreated", unknown));
    // The post is not even cached, so an event from an unknown workspace leaves no stray entry
    // behind.
    EXPECT_FALSE(store->nuvlos.get().contains("p5"));
}

TEST_F(StorePostChangeEvents, UpdatesDeletesMovesAndViewsChangeOnlyCachedPosts) {
    store->handleChangeNotify(recorded("NuvloUpdated", postData("p1", "g1")));
    EXPECT_EQ(store->nuvlos.get().at("p1").title, "new");
    // An update replaces the contents but leaves the post where it was in the list.
    EXPECT_EQ(viewItems("v1"), (std::vector<std::string>{"p1", "p2"}));
    store->handleChangeNotify(recorded("NuvloUpdated", postData("p9", "g1")));
    // Only a creation event adds a post; an update of one that is not cached is dropped.
    EXPECT_FALSE(store->nuvlos.get().contains("p9"));

    // A move re-files the cached post under its group: here, at the front.
    store->handleChangeNotify(recorded(
        "NuvloMoved", R"({"workspaceId":"w1","channelId":"g1","fromChannelId":"g1","nuvloId":"p2","triggerMemberId":"m2","nuvloInfo":)" +
                          coding::encodeJSON(post("p2", "g1", "ignored")) + "}"));
    // Source and target are both "g1" and no neighbour is given, so the list goes from p1, p2 to
    // p2, p1.
    EXPECT_EQ(viewItems("v1"), (std::vector<std::string>{"p2", "p1"}));
    // A move changes the place only. The event carries the title "ignored", and the cached title
    // stays.
    EXPECT_EQ(store->nuvlos.get().at("p2").title, "old");

    // Viewers are added once, and only when their member record is loaded.
    const auto viewed = [](const char* memberID) {
        return std::string(R"({"workspaceId":"w1","memberId":")") + memberID +
               R"(","nuvloId":"p1","nuvloInfo":{"nuvloId":"p1","viewedMemberInfo":{"members":[],"counts":0}}})";
    };
    // Three events give one viewer: the first "m2" is added, the second is already there, and
    // "unknown" has no loaded member record.
    for (const auto* memberID : {"m2", "m2", "unknown"}) store->handleChangeNotify(recorded("NuvloViewed", viewed(memberID)));
    const auto& viewers = store->nuvlos.get().at("p1").viewedMemberInfo;
    EXPECT_EQ(viewers.counts, 1);
    ASSERT_EQ(viewers.members.size(), 1u);
    EXPECT_EQ(viewers.members[0].memberID, "m2");

    // A delete whose group is not loaded still drops the post from the cache.
    const auto deleted = [](const char* id, const char* groupID) {
        return std::string(R"({"nuvloId":")") + id + R"(","workspaceId":"w1","receiverId":")" + groupID +
               R"(","authorMemberId":"m2","createAt":1700000000})";
    };
    store->handleChangeNotify(recorded("NuvloDeleted", deleted("p1", "g1")));
    // After the move the view held p2, p1, so removing "p1" leaves "p2" alone.
    EXPECT_EQ(viewItems("v1"), std::vector<std::string>{"p2"});
    // No group "g-gone" was set up, so there is no view to find through it. The cache entry is
    // keyed by post id and can be removed without one.
    store->handleChangeNotify(recorded("NuvloDeleted", deleted("p2", "g-gone")));
    EXPECT_FALSE(store->nuvlos.get().contains("p2"));
}

}  // namespace

namespace {

std::string commentEvent(const std::string& commentID, const std::string& nuvloID) {
    CommentData comment;
    comment.commentID = commentID;
    // The comment goes through encodeJSON, so its part of the event follows the type's own coding
    // and need not be kept in step by hand.
    return R"({"workspaceId":"w1","nuvloId":")" + nuvloID + R"(","title":"","commentInfo":)" +
           coding::encodeJSON(comment) + R"(,"files":[],"medias":[]})";
}

TEST_F(StoreChangeEvents, CommentsAreFiledOnceAndRemovedAndPinRanksMoveOnlyCachedPosts) {
    // The post has to be cached for its comment count to be checked, and the list below starts
    // with "c0" so that a removal of too much would show.
    cachePost("p1", false);
    store->nuvlosCommentIDs.set({{"p1", Loadable<AnyStreamable<std::string>>::loaded({{"c0"}, std::nullopt})}});
    // Returns a copy of the ids, because a lambda without a stated return type returns by value.
    const auto listed = [&] { return store->nuvlosCommentIDs.get().at("p1").data()->items; };

    // The writer's own session already holds the comment when its event comes back: it stays
    // listed once and the post counts it once.
    store->handleChangeNotify(recorded("CommentCreated", commentEvent("c1", "p1")));
    store->handleChangeNotify(recorded("CommentCreated", commentEvent("c1", "p1")));
    // Held in a variable because begin() and end() have to come from the same vector; two calls to
    // listed() would give iterators into two different copies.
    const std::vector<std::string> afterTwoEvents = listed();
    EXPECT_EQ(std::count(afterTwoEvents.begin(), afterTwoEvents.end(), "c1"), 1);
    // Two events, one comment: the repeated one must not raise the post's count to 2.
    EXPECT_EQ(store->nuvlos.get().at("p1").commentCounts, 1);
    EXPECT_TRUE(store->comments.get().contains("c1"));

    store->handleChangeNotify(recorded("CommentDeleted", R"({"workspaceId":"w1","nuvloId":"p1","commentId":"c1"})"));
    // The delete takes "c1" out of the post's list and out of the comment cache, and leaves "c0"
    // alone.
    EXPECT_EQ(listed(), std::vector<std::string>{"c0"});
    EXPECT_FALSE(store->comments.get().contains("c1"));

    // A pin rank of a cached post files it into the group's pins; an uncached post changes nothing.
    store->groupsPinNuvloIDs.set({{"g1", {"p0"}}});
    store->handleChangeNotify(recorded("ChannelPinNuvloRankChanged",
                                       R"({"workspaceId":"w1","channelId":"g1","nuvloId":"p9","afterNuvloId":"p0"})"));
    // "p9" is not cached, so the pins stay as they were even though its neighbour "p0" is listed.
    EXPECT_EQ(store->groupsPinNuvloIDs.get().at("g1"), std::vector<std::string>{"p0"});
    store->handleChangeNotify(recorded("ChannelPinNuvloRankChanged",
                                       R"({"workspaceId":"w1","channelId":"g1","nuvloId":"p1","afterNuvloId":"p0"})"));
    const auto& pins = store->groupsPinNuvloIDs.get().at("g1");
    // Checks that "p1" is listed once, not where: the position after "p0" is not asserted.
    EXPECT_EQ(std::count(pins.begin(), pins.end(), "p1"), 1);
}

}  // namespace
