/*
 * Runs a NuvloStore against a local service and checks that its post lists, comments, reactions,
 * pins, stars and direct messages agree with what the service holds. The fixture resets the
 * service before each test; where views or posts are seeded through control calls, that happens
 * before a Session signs in and loads the workspace. Store operations are tasks that runTask
 * drives to their end, while changes pushed to another session have no task to wait for and are
 * polled with waitUntil. Expected lists are built from the IDs the service returned when seeding,
 * so order and page borders are compared exactly, and recorded requests show what was really
 * asked.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "NuvloSocketSupport/ChangeNotifyData.h"
#include "NuvloSocketSupport/IncomingMessageType.h"
#include "NuvloStore/Services.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "NuvloStore/WorkspaceSocket/NuvloWebSocket.h"
#include "Platform/Runtime/UserDefaults.h"
#include "StoreServiceSupport.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::core;
using nuvlo::runtime::Date;
using nuvlo::store::NuvloStore;
using nuvlo::store::NuvloStoreError;
using nuvlo::testing::runTask;
using nuvlo::testing::waitUntil;
namespace support = nuvlo::testing;
using State = orvane::essentials::LoadableState;
using IDs = std::vector<std::string>;
using Option = NuvloStore::LoadMoreOption;
using namespace std::chrono_literals;

// Post i is dated kSeedStart + i, while seeded lists run newest first. With 250 posts, index k is
// therefore post 249 - k: index 0 is post 249 and index 249 is post 0. The dates and iterator
// offsets in the paging tests depend on this mirroring.
constexpr double kSeedStart = 1700100000;  // the service's first seeded post, one second apart
constexpr int kSeeded = 250;

IDs strings(const QJsonArray& array) {
    IDs ids;
    for (const auto& value : array) ids.push_back(value.toString().toStdString());
    return ids;
}

// Seeds posts into a group; their IDs newest first, as the service orders them.
IDs seedPosts(const std::string& groupID, int count, const char* valuesJSON = "[]") {
    const auto answer = support::controlWithText(
        "posts/seed", R"({"groupId":")" + groupID + R"(","count":)" + std::to_string(count) +
                          R"(,"fieldId":"status","values":)" + valuesJSON + "}");
    return strings(answer.toObject().value("ids").toArray());
}

// Counts recorded API requests whose method is equal and whose path contains part anywhere, so a
// short part also matches longer paths. The record includes requests made earlier in the test; a
// caller interested in a single step takes the difference of two counts.
int requestCount(const std::string& method, const std::string& part) {
    int count = 0;
    for (const auto& entry : support::recordedRequests("api")) {
        const auto request = entry.toObject();
        if (request.value("method").toString().toStdString() == method &&
            request.value("path").toString().toStdString().find(part) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

// One signed-in client: its own services (and so its own token), settings and store.
struct Session {
    // The steps run one after another, each finished before the next begins: the later loads need
    // the signed-in user, and the workspace is made current before the member load, which is given
    // no workspace ID. When the constructor returns, the lists for the views of the groups exist
    // but hold no posts yet.
    explicit Session(const std::string& email, const std::string& password) {
        store = std::make_unique<NuvloStore>(support::localRepository(services), services,
                                             NuvloStore::Settings{&defaults});
        runTask(store->loginViaPassword(email, password));
        runTask(store->loadUserInfo());
        runTask(store->loadWorkspaces(false));
        store->setCurrentWorkspaceID("w-team");
        runTask(store->loadWorkspaceGroups("w-team", false));
        runTask(store->loadWorkspaceMembers(std::nullopt));
    }
    // Tasks still running use the store, so it is destroyed only after the wait for them. The
    // token is cleared last, when no store is left that could send a request with it.
    ~Session() {
        waitUntil([&] { return !store->hasRunningTasks(); });
        store.reset();
        services.authMiddleware->setToken(std::nullopt);
    }

    // Listens to the workspace's changes on the websocket.
    void subscribe() {
        // Subscribing needs the socket's configuration, which arrives on its own time. A failed
        // ASSERT here returns from subscribe only, and the calling test goes on. The next line
        // dereferences the loaded user info, which the constructor has fetched.
        ASSERT_TRUE(waitUntil([&] { return store->socket().configs().has_value(); }));
        store->socket().subscribeWorkspaces({"w-team"}, (*store->userInfo.get().data())->user.id);
    }

    // Joins the recorded errors, one per line, to be appended to failed expectations; a failing
    // list comparison then also shows which request went wrong.
    std::string history() const {
        std::string text;
        for (const auto& error : store->historyErrors.get()) text += std::string(error.what()) + "\n";
        return text;
    }

    // An unknown view or key throws from at(), while a section without data gives an empty list. A
    // result of IDs{} thus shows that the section exists, but not whether it has been loaded. An
    // ungrouped view keeps its posts under the key "NULL", which in a grouped view is the section
    // of posts without a value.
    IDs section(const std::string& viewID, const std::string& key) const {
        const auto& list = store->viewsNuvloIDs.get().at(viewID).at(key);
        return list.data() ? list.data()->items : IDs{};
    }

    // The order of these members matters: defaults is built from the folder's path, and the store
    // is given services and a pointer to defaults. Members are destroyed in reverse, so the store
    // goes before what it points to and the folder goes last.
    QTemporaryDir folder;
    nuvlo::platform::UserDefaults defaults{folder.path().toStdString()};
    const nuvlo::store::Services services = support::localServices();
    std::unique_ptr<NuvloStore> store;
};

// Sessions are locals of the test bodies, so they are gone before the next test's SetUp resets the
// service.
class StorePostLists : public ::testing::Test {
protected:
    void SetUp() override { support::resetService(); }
};

// The views of the design group: every post, and posts grouped by their status.
void setDesignViews() {
    // Only v-status sets a filter operator, and it is OR, so the grouped test can recognise it in
    // the requests. The tests call this before they create a Session, because signing in is what
    // prepares the lists of the views.
    support::controlWithText("views/set", R"({"groupId":"g-design","views":[
        {"viewId":"v-all","name":"All","type":"list","fieldSettings":[],"openPageMode":0,"isDefault":true},
        {"viewId":"v-status","name":"By status","type":"kanban","fieldSettings":[],"openPageMode":0,
         "isDefault":false,"groupBy":{"type":"single_select","fieldId":"status","hiddenGroups":[],"visibleGroups":[]},
         "filterLogicalOperator":"OR"}]})");
}

// Walks one ungrouped list from the newest post to the oldest, then rebuilds it from the middle
// upwards, comparing the complete order after each stage.
TEST_F(StorePostLists, AViewIsPagedBothWaysInTheServicesOrder) {
    setDesignViews();
    const IDs seeded = seedPosts("g-design", kSeeded);
    IDs all = seeded;
    all.push_back("n-mockup");  // the group's older post

    Session alice("alice@nuvlo.test", support::kAlicePassword);
    auto& store = *alice.store;
    // No page has been asked for yet. The comparison also proves that the section was prepared at
    // sign-in, as section() would throw otherwise.
    ASSERT_EQ(alice.section("v-all", "NULL"), IDs{}) << alice.history();

    // Older pages by the section's own cursor, to the end.
    runTask(store.loadViewNuvlos("v-all", "NULL", Option::refresh(), false));
    // The refresh is the first page, so counting starts at 1. The bound of 50 ends the loop if the
    // cursor never runs out.
    int pages = 1;
    while (store.viewsNuvloIDs.get().at("v-all").at("NULL").data()->nextQuery && pages < 50) {
        runTask(store.loadViewNuvlos("v-all", "NULL", Option::older(std::nullopt), false));
        ++pages;
    }
    EXPECT_EQ(alice.section("v-all", "NULL"), all) << alice.history();
    // The list has 250 seeded posts and one older one, 251 in all. Pages of 20 give twelve full
    // pages (240 posts) and a thirteenth with the remaining 11.
    EXPECT_EQ(pages, 13);
    EXPECT_TRUE(store.historyErrors.get().empty()) << alice.history();
    // Past the end there is no page to ask for, which is no error; the list stays loaded.
    runTask(store.loadViewNuvlos("v-all", "NULL", Option::older(std::nullopt), false));
    runTask(store.loadViewNuvlos("v-all", "NULL", Option::older(std::nullopt), false));
    EXPECT_FALSE(store.error.get()) << alice.history();
    EXPECT_EQ(store.viewsNuvloIDs.get().at("v-all").at("NULL").state(), State::loaded);
    EXPECT_EQ(alice.section("v-all", "NULL"), all);

    // Newer pages from a list of older posts: page after page, each newest first, to the top.
    store.prepareViewNuvloLists("v-all");
    // Preparing the lists again drops the 251 posts held so far, so only the new page is left. The
    // date is exclusive: older than post 100 starts at post 99, which is index 249 - 99 = 150, and
    // a page of 20 ends before index 170.
    runTask(store.loadViewNuvlos("v-all", "NULL", Option::older(Date::fromSecondsSince1970(kSeedStart + 100)), false));
    EXPECT_EQ(alice.section("v-all", "NULL"), IDs(seeded.begin() + 150, seeded.begin() + 170));
    // Newer than post 99 means posts 100 to 249, which are the 150 posts at indexes 0 to 149. That
    // is more than one page, yet a single call must bring them all and join them to the 20 already
    // held without a gap or a repeat.
    runTask(store.loadViewNuvlos("v-all", "NULL", Option::newer(Date::fromSecondsSince1970(kSeedStart + 99)), false));
    EXPECT_EQ(alice.section("v-all", "NULL"), IDs(seeded.begin(), seeded.begin() + 170)) << alice.history();

    // A newer page that brings nothing new ends the chain at once, and moves nothing.
    const int before = requestCount("GET", "/groups/g-design/nuvlos");
    runTask(store.loadViewNuvlos("v-all", "NULL", Option::newer(Date::fromSecondsSince1970(kSeedStart + 99)), false));
    EXPECT_EQ(requestCount("GET", "/groups/g-design/nuvlos") - before, 1);
    EXPECT_EQ(alice.section("v-all", "NULL"), IDs(seeded.begin(), seeded.begin() + 170));
}

// Checks that the statistics create the sections of a grouped view, and that paging one section
// leaves the others untouched.
TEST_F(StorePostLists, GroupedSectionsHoldOnlyTheirOwnPosts) {
    setDesignViews();
    // Post i has the status todo, done or none, in turn.
    const IDs seeded = seedPosts("g-design", 90, R"(["todo","done",null])");
    IDs done;
    for (std::size_t i = 0; i < seeded.size(); ++i) {
        // Index 0 is post 89, and 89 % 3 is 2, so it has no status. Index 1 is post 88, and 88 % 3
        // is 1, so it is the first one done. This gives 30 posts, still newest first.
        if ((89 - i) % 3 == 1) done.push_back(seeded[i]);  // newest first: index i is post 89 - i
    }

    Session alice("alice@nuvlo.test", support::kAlicePassword);
    auto& store = *alice.store;
    runTask(store.loadViewNuvlosStat("v-status", false));
    const auto& stats = store.viewsNuvlosStat.get().at("v-status").data()->stats;
    std::map<std::string, std::int64_t> counts;
    for (const auto& row : stats) counts[row.groupID] = row.counts;
    // Each value falls to 30 of the 90 posts. "NULL" has one more because the group's older post,
    // n-mockup, has no status either.
    EXPECT_EQ(counts, (std::map<std::string, std::int64_t>{{"NULL", 31}, {"done", 30}, {"todo", 30}}));
    ASSERT_EQ(store.viewsNuvloIDs.get().at("v-status").size(), 3u) << alice.history();
    // The statistics are asked for with the view's own way of combining its filters.
    const auto statsRequests = support::recordedRequests("api");
    bool sawOr = false;
    for (const auto& entry : statsRequests) {
        const auto request = entry.toObject();
        if (request.value("path").toString().contains("/nuvlos/stats")) {
            // Each statistics request overwrites the flag, so the last one recorded decides.
            sawOr = request.value("query").toString().contains("filterLogicalOperator=OR");
        }
    }
    EXPECT_TRUE(sawOr);
    // The section has its next query before any of its pages is loaded. That query must already
    // carry the view's operator, or the pages would be filtered differently from the counts.
    EXPECT_EQ(store.viewsNuvloIDs.get().at("v-status").at("done").data()->nextQuery->filterLogicalOperator,
              FilterLogicalOperator::or_);

    // The 30 posts take two pages: 20 from the refresh and 10 from the older page.
    runTask(store.loadViewNuvlos("v-status", "done", Option::refresh(), false));
    runTask(store.loadViewNuvlos("v-status", "done", Option::older(std::nullopt), false));
    EXPECT_EQ(alice.section("v-status", "done"), done) << alice.history();

    // Newer posts of the section go into the section, and only its own posts come.
    runTask(store.loadViewNuvlos("v-status", "done", Option::newer(Date::fromSecondsSince1970(kSeedStart - 1)), false));
    EXPECT_EQ(alice.section("v-status", "done"), done) << alice.history();
    EXPECT_EQ(alice.section("v-status", "NULL"), IDs{});
    EXPECT_EQ(alice.section("v-status", "todo"), IDs{});
}

// Loads a page from the middle, then the older end, then the newer end, so the three parts must
// join into one list in the right order.
TEST_F(StorePostLists, TheWorkspaceListIsPagedInTheServicesOrder) {
    const IDs seeded = seedPosts("g-design", 45);
    IDs all = seeded;
    for (const char* older : {"n-mockup", "n-plan", "n-welcome"}) all.push_back(older);

    Session alice("alice@nuvlo.test", support::kAlicePassword);
    auto& store = *alice.store;
    // Older than post 30 starts at post 29. With 45 posts that is index 44 - 29 = 15, and 20 posts
    // reach up to, but not including, index 35.
    runTask(store.loadWorkspaceNuvlos("w-team", Option::older(Date::fromSecondsSince1970(kSeedStart + 30)), false));
    EXPECT_EQ(store.workspacesNuvloIDs.get().at("w-team").data()->items, IDs(seeded.begin() + 15, seeded.begin() + 35));
    runTask(store.loadWorkspaceNuvlos("w-team", Option::older(std::nullopt), false));
    // Posts 9 to 0 and the three older posts make 13, less than a full page, so no cursor for a
    // further page remains.
    EXPECT_FALSE(store.workspacesNuvloIDs.get().at("w-team").data()->nextTs);
    // Newer posts, asked for oldest first, go in front newest first.
    runTask(store.loadWorkspaceNuvlos("w-team", Option::newer(Date::fromSecondsSince1970(kSeedStart + 29)), false));
    EXPECT_EQ(store.workspacesNuvloIDs.get().at("w-team").data()->items, all) << alice.history();
    EXPECT_TRUE(store.historyErrors.get().empty()) << alice.history();
    // At the end of the list there is no older page (not the newest page again), and reaching
    // the end is no error.
    runTask(store.loadWorkspaceNuvlos("w-team", Option::older(std::nullopt), false));
    runTask(store.loadWorkspaceNuvlos("w-team", Option::older(std::nullopt), false));
    EXPECT_FALSE(store.error.get()) << alice.history();
    EXPECT_EQ(store.workspacesNuvloIDs.get().at("w-team").state(), State::loaded);
    EXPECT_EQ(store.workspacesNuvloIDs.get().at("w-team").data()->items, all);

    const auto one = runTask(store.fetchNuvlo("w-team", "n-plan"));
    EXPECT_EQ(one.nuvloID, "n-plan");
    try {
        // The failure on the next line is reached only if this call returns. An exception of
        // another type is not caught here and fails the test as well.
        runTask(store.fetchNuvlo("w-team", "n-none"));
        ADD_FAILURE() << "an unknown post was found";
    } catch (const NuvloStoreError& error) {
        EXPECT_EQ(error.kind(), NuvloStoreError::Kind::lodableError);
    }
}

// Applies to a store the reaction events, which the store leaves to the screens that show them,
// with the store's own reaction operations.
void applyReactionEvents(NuvloStore& store, const nuvlo::socketsupport::IncomingMessageType& message) {
    using namespace nuvlo::socketsupport;
    // Other kinds of message, and change messages without data, are passed over.
    const auto* changes = std::get_if<IncomingMessageType::ChangeNotify>(&message.value);
    if (!changes || !changes->message.data) return;
    for (const auto& change : *changes->message.data) {
        for (const auto& [code, data] : change.codes) {
            const auto* reaction = std::get_if<ReactionChangeEvent>(&data.latestChangeEvent.value);
            if (!reaction) continue;
            if (const auto* created = std::get_if<ReactionCreatedEvent>(&reaction->value)) {
                store.addReaction(created->eventData.reactionInfo, created->eventData.nuvloID);
            } else if (const auto* deleted = std::get_if<ReactionDeletedEvent>(&reaction->value)) {
                try {
                    // A removal the store rejects is swallowed, so the remaining changes of the
                    // same message are still applied.
                    store.removeReaction(deleted->eventData.reactionID, deleted->eventData.nuvloID);
                } catch (const NuvloStoreError&) {
                }
            }
        }
    }
}

// Both sessions belong to the same user but have separate tokens and stores, so a change made in
// the first can reach the second only through the service. Each step first checks the first store
// against a definite value and then waits for the second to match.
TEST_F(StorePostLists, TwoSessionsConvergeThroughTheWebsocket) {
    Session first("alice@nuvlo.test", support::kAlicePassword);
    Session second("alice@nuvlo.test", support::kAlicePassword);
    for (auto* session : {&first, &second}) {
        // Subscribing comes before the lists are loaded, so a change made after a list was read is
        // announced as an event.
        session->subscribe();
        // Change events apply only to workspaces the store lists, as after start-up.
        runTask(session->store->loadWorkspaces(false));
        runTask(session->store->loadWorkspaceNuvlos("w-team", Option::refresh(), false));
        runTask(session->store->loadGroupPinNuvlos(std::nullopt, "g-general"));
    }
    auto& mine = *first.store;
    auto& theirs = *second.store;
    // The store's own handler is copied and called first, and the reactions are applied after it.
    // Replacing the handler without calling the copy would cut this store off from the other
    // events.
    const auto handler = theirs.socket().onMessage;
    theirs.socket().onMessage = [&theirs, handler](const nuvlo::socketsupport::IncomingMessageType& message) {
        handler(message);
        applyReactionEvents(theirs, message);
    };
    // Polls until both stores give the same value. Two equally empty values also count as equal,
    // which is why the expectations on the first store come beforehand.
    const auto converged = [&](const auto& read) { return waitUntil([&] { return read(mine) == read(theirs); }); };

    // A new post.
    const auto created = runTask(mine.createPost(std::nullopt, "g-general", {}, {}, {}, {}, {}));
    EXPECT_EQ(mine.workspacesNuvloIDs.get().at("w-team").data()->items.front(), created.nuvloID);
    const auto workspaceList = [](NuvloStore& s) { return s.workspacesNuvloIDs.get().at("w-team").data()->items; };
    EXPECT_TRUE(converged(workspaceList)) << ::testing::PrintToString(workspaceList(mine)) << " / "
                                          << ::testing::PrintToString(workspaceList(theirs));
    const std::string id = created.nuvloID;

    // A comment: the local one is swapped for the service's, the other session files it.
    runTask(mine.createNuvloComment(id, {}, {}, std::nullopt));
    const auto commentIDs = [&](NuvloStore& s) { return s.nuvlosCommentIDs.get().at(id).data()->items; };
    ASSERT_EQ(commentIDs(mine).size(), 1u);
    // rfind with position 0 matches only at the start of the text, so a result of 0 means the ID
    // begins with "c-". The same form is used for the "r-" and "n-" prefixes.
    EXPECT_EQ(commentIDs(mine).front().rfind("c-", 0), 0u) << "the service's comment ID";
    EXPECT_TRUE(converged(commentIDs));
    EXPECT_TRUE(converged([&](NuvloStore& s) { return s.nuvlos.get().at(id).commentCounts; }));
    runTask(mine.ackNuvloComments(id));
    EXPECT_EQ(mine.nuvlos.get().at(id).lastViewInfo.lastACKMessageID, commentIDs(mine).front());

    // A reaction, and taking it back.
    const auto reactions = [&](NuvloStore& s) { return s.nuvlos.get().at(id).reactionInfo; };
    runTask(mine.createReaction(id, "thumbsup"));
    ASSERT_EQ(reactions(mine).size(), 1u);
    EXPECT_EQ(reactions(mine).front().reactionID.rfind("r-", 0), 0u);
    EXPECT_TRUE(converged(reactions));
    runTask(mine.deleteReaction(id, reactions(mine).front()));
    EXPECT_TRUE(reactions(mine).empty());
    EXPECT_TRUE(converged(reactions));

    // A pin, and taking it back (the unpin event has no filing yet: the other session reloads).
    const auto pins = [](NuvloStore& s) { return s.groupsPinNuvloIDs.get().at("g-general"); };
    runTask(mine.pinNuvlo(id));
    EXPECT_EQ(pins(mine), IDs{id});
    EXPECT_TRUE(converged(pins));
    runTask(mine.unpinNuvlo(id));
    EXPECT_EQ(pins(mine), IDs{});
    runTask(theirs.loadGroupPinNuvlos(std::nullopt, "g-general"));
    EXPECT_EQ(pins(theirs), IDs{});

    // A star, and taking it back: the store applies these events itself.
    const auto starred = [&](NuvloStore& s) { return s.nuvlos.get().at(id).hasStarred; };
    runTask(mine.starNuvlo(id));
    // The second session is checked for the definite value and not for equality, since the star
    // must arrive there as an event.
    EXPECT_TRUE(waitUntil([&] { return starred(theirs); }));
    runTask(mine.loadStarredNuvlos("w-team", "m-alice"));
    EXPECT_EQ(mine.starredNuvloIDs.get().at("w-team").data()->items, IDs{id});
    runTask(mine.unstarNuvlo(id));
    EXPECT_TRUE(waitUntil([&] { return !starred(theirs); }));

    // Covers the whole sequence, sign-in included: an error that a later step made good would
    // still be in the history.
    EXPECT_TRUE(mine.historyErrors.get().empty()) << first.history();
    EXPECT_TRUE(theirs.historyErrors.get().empty()) << second.history();
}

TEST_F(StorePostLists, ThreadsAndDirectMessages) {
    Session alice("alice@nuvlo.test", support::kAlicePassword);
    auto& store = *alice.store;
    runTask(store.loadWorkspaceThreads("w-team", Option::refresh(), false));
    // Alice wrote two of the seeded posts; Bob's post has no comment of hers.
    const IDs threads = store.workspaceThreadIDs.get().at("w-team").data()->items;
    EXPECT_EQ(threads, (IDs{"n-mockup", "n-welcome"})) << alice.history();

    // A comment moves its post to the top at once.
    runTask(store.loadWorkspaceNuvlos("w-team", Option::refresh(), false));
    runTask(store.createNuvloComment("n-welcome", {}, {}, std::nullopt));
    // The post was last of the two threads before the comment, so finding it in front shows that
    // it moved.
    EXPECT_EQ(store.workspaceThreadIDs.get().at("w-team").data()->items.front(), "n-welcome");
    runTask(store.loadThreadsUnreadCount("w-team"));
    EXPECT_TRUE(store.workspacesThreadsUnreadCount.get().contains("w-team")) << alice.history();

    // A conversation is opened as Alice's own member, whatever member ID the caller passes.
    runTask(store.loadDirectMessages("w-team", Option::refresh(), false));
    // Bob's ID is passed for both members. The request path checked below must still name m-alice,
    // which shows that the store puts in the signed-in member itself.
    const auto conversation = runTask(store.createDirectMessage("w-team", "m-bob", "m-bob"));
    EXPECT_EQ(store.workspacesDirectMessageIDs.get().at("w-team").data()->items, IDs{conversation.nuvloID});
    EXPECT_EQ(requestCount("POST", "/members/m-alice/dmNuvlos"), 1);
    runTask(store.loadDirectMessagesUnreadCount("w-team"));
    EXPECT_EQ(store.workspacesDirectMessagesUnreadCount.get().at("w-team"), 0);
    EXPECT_TRUE(store.historyErrors.get().empty()) << alice.history();
}

// Refused changes throw and must leave the store as it was, while refused loads do not throw and
// show up as a failed state.
TEST_F(StorePostLists, RefusedChangesAreReportedAndUndone) {
    Session alice("alice@nuvlo.test", support::kAlicePassword);
    auto& store = *alice.store;
    runTask(store.loadWorkspaceNuvlos("w-team", Option::refresh(), false));
    runTask(store.loadNuvloComments("n-welcome", Option::refresh(), false));
    // A copy, not a reference, so the later changes to the post do not alter the values compared
    // against.
    const auto before = store.nuvlos.get().at("n-welcome");

    // The fault answers one request with status 500 and is then used up: the same star call
    // succeeds below without anything being cleared. It has to be set directly before the call it
    // is meant for.
    const auto refuseNext = [](const std::string& path) {
        support::control("fault", {{"path", QString::fromStdString(path)}, {"mode", "status"}, {"status", 500}});
    };
    refuseNext("/nuvlos/n-welcome:star");
    EXPECT_ANY_THROW(runTask(store.starNuvlo("n-welcome")));
    EXPECT_FALSE(store.nuvlos.get().at("n-welcome").hasStarred);

    // The star must succeed first; otherwise the refused unstar would have nothing to restore.
    runTask(store.starNuvlo("n-welcome"));
    refuseNext("/nuvlos/n-welcome:unstar");
    EXPECT_ANY_THROW(runTask(store.unstarNuvlo("n-welcome")));
    EXPECT_TRUE(store.nuvlos.get().at("n-welcome").hasStarred);

    runTask(store.createReaction("n-welcome", "heart"));
    const auto reaction = store.nuvlos.get().at("n-welcome").reactionInfo.back();
    refuseNext("/nuvlos/n-welcome/reactions/");
    EXPECT_ANY_THROW(runTask(store.deleteReaction("n-welcome", reaction)));
    // The complete reaction is compared, so it must return with its ID and content unchanged, and
    // at the end of the list where it was.
    EXPECT_EQ(store.nuvlos.get().at("n-welcome").reactionInfo.back(), reaction);

    refuseNext("/nuvlos/n-welcome/comments");
    EXPECT_ANY_THROW(runTask(store.createNuvloComment("n-welcome", {}, {}, std::nullopt)));
    EXPECT_EQ(store.nuvlos.get().at("n-welcome").commentCounts, before.commentCounts);
    EXPECT_EQ(store.nuvlos.get().at("n-welcome").updateAt, before.updateAt);
    // c-first was there before the refused comment. Finding it alone shows that the temporary
    // comment was taken out again.
    EXPECT_EQ(store.nuvlosCommentIDs.get().at("n-welcome").data()->items, IDs{"c-first"});

    refuseNext("/nuvlos/n-welcome/messages");
    // runTask returns normally although the request is refused, so the list's state is the only
    // sign of the failure. The same load repeated must bring the list back to loaded.
    runTask(store.loadNuvloComments("n-welcome", Option::older(std::nullopt), false));
    EXPECT_EQ(store.nuvlosCommentIDs.get().at("n-welcome").state(), State::failed);
    runTask(store.loadNuvloComments("n-welcome", Option::older(std::nullopt), false));
    EXPECT_EQ(store.nuvlosCommentIDs.get().at("n-welcome").state(), State::loaded) << "a page ends the load";

    // This first load succeeds, so the failed state at the end can come only from the refused
    // refresh.
    runTask(store.loadDirectMessages("w-team", Option::refresh(), false));
    refuseNext("/dmNuvlos");
    runTask(store.loadDirectMessages("w-team", Option::refresh(), false));
    EXPECT_EQ(store.workspacesDirectMessageIDs.get().at("w-team").state(), State::failed);
}

// The service's copy takes the temporary copy's place in the workspace list, and a first page of
// comments does not make the post's comment count the page's.
TEST_F(StorePostLists, ACopyAndAFirstCommentPageKeepTheWorkspaceListAndTheCount) {
    Session alice("alice@nuvlo.test", support::kAlicePassword);
    auto& store = *alice.store;
    runTask(store.loadWorkspaceNuvlos("w-team", Option::refresh(), false));
    const IDs before = store.workspacesNuvloIDs.get().at("w-team").data()->items;
    runTask(store.copyNuvlo("n-welcome", "g-design", std::nullopt));
    const IDs after = store.workspacesNuvloIDs.get().at("w-team").data()->items;
    // Exactly one entry more: if the temporary copy stayed beside the service's copy, there would
    // be two.
    ASSERT_EQ(after.size(), before.size() + 1) << alice.history();
    const std::string copyID = after.front();
    EXPECT_EQ(copyID.rfind("n-", 0), 0u) << copyID << " is not the service's ID";
    EXPECT_TRUE(store.nuvlos.get().contains(copyID));
    EXPECT_EQ(std::count(after.begin(), after.end(), copyID), 1);

    for (int index = 0; index < 23; ++index) runTask(store.createNuvloComment("n-plan", {}, {}, std::nullopt));
    support::spin(1100ms);  // the lists ask up to the current whole second
    // The refresh takes the comment count from the service, which gives the value to compare with
    // after the comment page is loaded.
    runTask(store.loadWorkspaceNuvlos("w-team", Option::refresh(), false));
    const auto total = store.nuvlos.get().at("n-plan").commentCounts;
    // At least 23 and not exactly 23, so comments the post may already have had do no harm.
    ASSERT_GE(total, 23);
    runTask(store.loadNuvloComments("n-plan", Option::refresh(), false));
    EXPECT_EQ(store.nuvlos.get().at("n-plan").commentCounts, total);
    EXPECT_TRUE(store.historyErrors.get().empty()) << alice.history();
}

}  // namespace
