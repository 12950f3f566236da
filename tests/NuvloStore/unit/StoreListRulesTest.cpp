/*
 * Checks the rules for paging, ordering and undoing that the store's lists follow. The first tests
 * call the paging functions and query builders with plain values. The fixture tests run a whole
 * store whose requests all fail, which shows what a refused operation leaves behind: the state of
 * each list, the items it keeps, and where the error is reported. Tests of the second group fill
 * the store's maps directly, run a task to its end with runTask() and then read the maps again.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloStore/Services.h"
#include "NuvloStore/Store/ListPaging.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "Platform/Runtime/UserDefaults.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::core;
using nuvlo::runtime::Date;
using nuvlo::store::NuvloStore;
using nuvlo::store::NuvloStoreError;
namespace paging = nuvlo::store::paging;
template <class T>
using Loadable = orvane::essentials::Loadable<T>;
using IDs = std::vector<std::string>;
using State = orvane::essentials::LoadableState;

NuvloData post(const std::string& id, double createAt = 0, std::optional<std::string> groupID = "g1") {
    NuvloData value;
    value.nuvloID = id;
    value.createAt = Date::fromSecondsSince1970(createAt);
    value.groupInfo.groupID = std::move(groupID);
    value.authorMemberInfo.memberID = "m1";
    return value;
}

WorkspaceData workspace() {
    WorkspaceData value;
    value.workspaceID = "w1";
    value.userMemberInfo.memberID = "m1";
    return value;
}

// ----- Pure rules -----

TEST(StoreListRules, NewerChainStopsWhenCaughtUpOrOutOfPages) {
    // A page runs from oldest to newest, so its last ID decides. Listed {a, c} with page {b, c}
    // stops, because "c" is known and the gap is closed. Listed {a, b} with page {a, x} goes on,
    // because "x" is new even though "a" is known. An empty page stops the chain even when more is
    // announced, which keeps it from running on without progress.
    struct Case {
        const char* name;
        IDs listed;
        IDs page;
        bool hasNext;
        bool goesOn;
    };
    const Case cases[] = {
        {"empty page", {"a"}, {}, true, false},
        {"all new, more to come", {"a"}, {"b", "c"}, true, true},
        {"all new, last page", {"a"}, {"b", "c"}, false, false},
        {"newest already listed", {"a", "c"}, {"b", "c"}, true, false},
        {"nothing new (a repeated page)", {"b", "c", "d"}, {"d", "c"}, true, false},
        {"newest new, older ones known", {"a", "b"}, {"a", "x"}, true, true},
        {"empty list, full page", {}, {"a", "b"}, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paging::newerChainGoesOn(c.listed, c.page, c.hasNext), c.goesOn) << c.name;
    }
}

TEST(StoreListRules, NewerPagesAreSortedNewestFirstKeepingTies) {
    // The sort has to be stable: tieA and tieB share the date 20 and must leave in the order in
    // which they came.
    const auto sorted = paging::newestFirst({post("old", 10), post("tieA", 20), post("new", 30), post("tieB", 20)});
    IDs ids;
    for (const auto& p : sorted) ids.push_back(p.nuvloID);
    EXPECT_EQ(ids, (IDs{"new", "tieA", "tieB", "old"}));
}

TEST(StoreListRules, SectionQueriesCombineFiltersAsTheViewSays) {
    FilterData status;
    status.fieldID = "status";
    status.type = FieldInfo::FieldType::singleSelect;
    status.value = FieldDatumValue{std::string("done")};
    status.filterOperator = FilterOperator::eq;
    struct Case {
        std::optional<FilterLogicalOperator> view;
        FilterLogicalOperator sent;
    };
    // A view that names no operator is sent as and_; an operator it does name is passed on
    // unchanged.
    for (const auto& c : {Case{std::nullopt, FilterLogicalOperator::and_}, Case{FilterLogicalOperator::and_, FilterLogicalOperator::and_},
                          Case{FilterLogicalOperator::or_, FilterLogicalOperator::or_}}) {
        ViewInfo view;
        view.viewID = "v1";
        // The same filter twice is enough, as only the operator that joins them is checked.
        view.filters = std::vector<FilterData>{status, status};
        view.filterLogicalOperator = c.view;
        // Two functions build section queries, one for ordinary pages and one for pages by time.
        // Both must combine filters alike, or the two kinds of page would select different posts
        // for one section.
        EXPECT_EQ(NextQuery::forViewSection(workspace(), view, "NULL", 20).filterLogicalOperator, c.sent);
        EXPECT_EQ(paging::sectionTimeQuery(workspace(), view, "NULL", Date::fromSecondsSince1970(5), true, 20)
                      .filterLogicalOperator,
                  c.sent);
    }
}

TEST(StoreListRules, SectionTimeQueryKeepsTheSectionAndItsCursor) {
    ViewInfo view;
    view.viewID = "v1";
    ViewInfo::GroupByData groupBy;
    groupBy.fieldID = "tags";
    groupBy.type = FieldInfo::FieldType::multiSelect;
    view.groupBy = groupBy;
    // This sort by title must not reach the query: paging by time works only in order of creation,
    // so the expected JSON below holds a single create_on sort.
    view.sorts = std::vector<NextQuerySort>{NextQuerySort{"title", std::string("f-title"), true, std::nullopt}};
    // The fraction is cut off, not rounded: 1234.9 is sent as 1234. The false becomes isDescent.
    const auto query = paging::sectionTimeQuery(workspace(), view, "red", Date::fromSecondsSince1970(1234.9), false, 20);
    // ASSERT stops the test here, because the next lines dereference groupByFilters.
    ASSERT_TRUE(query.groupByFilters);
    EXPECT_EQ(query.groupByFilters->fieldID, "tags");
    // A multi-select field holds several values, so the section "red" has to ask for posts whose
    // tags contain it.
    EXPECT_EQ(query.groupByFilters->filterOperator, FilterOperator::contains);
    EXPECT_EQ(nuvlo::core::coding::encodeJSON(query.sorts),
              R"([{"type":"create_on","fieldId":null,"isDescent":false,"next":1234}])");
    EXPECT_EQ(query.memberID, "m1");
    EXPECT_EQ(query.limit, 20);
}

// ----- Store operations without a service: every request is refused (closed port) -----

class StoreListActions : public ::testing::Test {
protected:
    // Provides workspace w1 with group g1 and its single view v1, but no lists; each test sets
    // those it works on.
    StoreListActions() : defaults(directory.path().toStdString()) {
        store->allWorkspaces.set(Loadable<AnyStreamable<WorkspaceData>>::loaded({{workspace()}, std::nullopt}));
        GroupData group;
        group.groupID = "g1";
        group.name = "g1";
        ViewInfo view;
        view.viewID = "v1";
        group.viewInfo = {view};
        store->workspacesGroups.set({{"w1", Loadable<WorkspaceGroupsData>::loaded({{group}, {}})}});
    }

    // The store's tasks must have ended before the members they work with are destroyed.
    void TearDown() override {
        EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return !store->hasRunningTasks(); }));
    }

    std::unique_ptr<NuvloStore> makeStore() {
        auto repository = nuvlo::store::NuvloWebRepository(services.urlSession, services.authMiddleware,
                                                           "https://127.0.0.1:9", {}, [] {});
        return std::make_unique<NuvloStore>(std::move(repository), services, NuvloStore::Settings{&defaults});
    }

    void cache(const NuvloData& value) {
        // insert_or_assign replaces a post already held under the same ID, so a test can cache a
        // changed copy again.
        store->nuvlos.modify([&](auto& all) { all.insert_or_assign(value.nuvloID, value); });
    }

    // Built from top to bottom and destroyed in reverse: makeStore() needs services and defaults,
    // and defaults needs the directory, so the store must stay last.
    QTemporaryDir directory;
    nuvlo::platform::UserDefaults defaults;
    const nuvlo::store::Services services = nuvlo::store::makeServices();
    std::unique_ptr<NuvloStore> store = makeStore();
};

// A section without a cursor has reached its end: asking for an older page again is no error,
// and the section stays as it was.
TEST_F(StoreListActions, AnOlderPagePastTheEndIsNoErrorAndLeavesTheSectionAsItWas) {
    const AnyQueryStreamable<std::string> listed{{"a", "b"}, std::nullopt};
    store->viewsNuvloIDs.set({{"v1", {{"NULL", Loadable<AnyQueryStreamable<std::string>>::loaded(listed)}}}});
    // Any request would be refused here, so a section that is still loaded afterwards shows that
    // the missing cursor ended the call without a failure.
    nuvlo::testing::runTask(store->fetchViewNuvlos("v1", "NULL", std::nullopt, false, false));
    const auto& section = store->viewsNuvloIDs.get().at("v1").at("NULL");
    EXPECT_EQ(section.state(), State::loaded);
    EXPECT_EQ(section.data()->items, (IDs{"a", "b"}));

    // Asked twice, because the first call must not leave the section in a state that makes the
    // second one fail.
    nuvlo::testing::runTask(store->loadViewNuvlos("v1", "NULL", NuvloStore::LoadMoreOption::older(std::nullopt), false));
    nuvlo::testing::runTask(store->loadViewNuvlos("v1", "NULL", NuvloStore::LoadMoreOption::older(std::nullopt), false));
    EXPECT_FALSE(store->error.get());
    EXPECT_EQ(store->viewsNuvloIDs.get().at("v1").at("NULL").state(), State::loaded);
}

TEST_F(StoreListActions, RefusedLoadsLeaveNoListLoading) {
    // The lists start out loaded and with an item, so the checks can show both the change of state
    // and that the old items survive it.
    const AnyStreamable<std::string> listed{{"c1"}, std::nullopt};
    cache(post("n1"));
    store->nuvlosCommentIDs.set({{"n1", Loadable<AnyStreamable<std::string>>::loaded(listed)}});
    store->workspacesDirectMessageIDs.set({{"w1", Loadable<AnyStreamable<std::string>>::loaded(listed)}});
    store->workspacesNuvloIDs.set({{"w1", Loadable<AnyStreamable<std::string>>::loaded(listed)}});
    store->viewsNuvloIDs.set({{"v1", {{"NULL", Loadable<AnyQueryStreamable<std::string>>::loaded({{"a"}, std::nullopt})}}}});

    // The comment list has no cursor either, yet asking it for older entries ends in failed,
    // unlike a view section that has reached its end.
    nuvlo::testing::runTask(store->loadNuvloComments("n1", NuvloStore::LoadMoreOption::older(std::nullopt), false));
    nuvlo::testing::runTask(store->loadDirectMessages("w1", NuvloStore::LoadMoreOption::refresh(), false));
    nuvlo::testing::runTask(store->loadWorkspaceNuvlos("w1", NuvloStore::LoadMoreOption::refresh(), false));
    nuvlo::testing::runTask(store->loadViewNuvlos("v1", "NULL", NuvloStore::LoadMoreOption::refresh(), false));

    EXPECT_EQ(store->nuvlosCommentIDs.get().at("n1").state(), State::failed);
    EXPECT_EQ(store->workspacesDirectMessageIDs.get().at("w1").state(), State::failed);
    EXPECT_EQ(store->workspacesNuvloIDs.get().at("w1").state(), State::failed);
    EXPECT_EQ(store->viewsNuvloIDs.get().at("v1").at("NULL").state(), State::failed);
    EXPECT_EQ(store->workspacesDirectMessageIDs.get().at("w1").data()->items, (IDs{"c1"}));
    // One entry for each of the four refused loads.
    EXPECT_EQ(store->historyErrors.get().size(), 4u);
}

TEST_F(StoreListActions, RefusedUnstarAndReactionDeleteAreReportedAndUndone) {
    // The post starts out starred and with the user's own reaction, so that there is something to
    // restore when the request fails.
    auto starred = post("n1");
    starred.hasStarred = true;
    ReactionData mine;
    mine.reactionID = "r1";
    mine.code = "+1";
    mine.reactionAuthor.memberID = "m1";
    starred.reactionInfo = {mine};
    cache(starred);

    // The caller gets the error as an exception, and the cached post must show the star again;
    // otherwise the screen would disagree with the service.
    EXPECT_ANY_THROW(nuvlo::testing::runTask(store->unstarNuvlo("n1")));
    EXPECT_TRUE(store->nuvlos.get().at("n1").hasStarred);
    EXPECT_ANY_THROW(nuvlo::testing::runTask(store->deleteReaction("n1", mine)));
    EXPECT_EQ(store->nuvlos.get().at("n1").reactionInfo, std::vector<ReactionData>{mine});

    // This variant does not throw but puts the error into store->error, for callers that have
    // nowhere to catch it.
    nuvlo::testing::runTask(store->deleteReactionPublishingError("n1", mine));
    EXPECT_TRUE(store->error.get());
}

TEST_F(StoreListActions, OnlyOnesOwnReactionCanBeDeleted) {
    auto reacted = post("n1");
    ReactionData theirs;
    theirs.reactionID = "r2";
    theirs.code = "+1";
    // Differs from the workspace's member "m1", which is what makes this reaction someone else's.
    theirs.reactionAuthor.memberID = "m-other";
    reacted.reactionInfo = {theirs};
    cache(reacted);
    try {
        nuvlo::testing::runTask(store->deleteReaction("n1", theirs));
        ADD_FAILURE() << "deleted another member's reaction";
    } catch (const NuvloStoreError& error) {
        // The kind matters, since a refused request would throw as well: invalidMemberID shows
        // that the ownership check turned the deletion down.
        EXPECT_EQ(error.kind(), NuvloStoreError::Kind::invalidMemberID);
    }
    EXPECT_EQ(store->nuvlos.get().at("n1").reactionInfo.size(), 1u);
}

TEST_F(StoreListActions, CommentsAreInsertedByTimeAndCounted) {
    cache(post("n1"));
    // The type is optional so that a comment without one can be made too; the recount below treats
    // it differently from a normal one.
    const auto comment = [](const std::string& id, double at, std::optional<CommentData::CommentType> typ) {
        CommentData value;
        value.commentID = id;
        value.typ = typ;
        value.createAt = Date::fromSecondsSince1970(at);
        return value;
    };
    store->nuvlosCommentIDs.set({{"n1", Loadable<AnyStreamable<std::string>>::loaded({{}, std::nullopt})}});
    store->insertComment(comment("c20", 20, CommentData::CommentType::normal), "n1");
    store->insertComment(comment("c10", 10, CommentData::CommentType::system), "n1");
    store->insertComment(comment("c30", 30, std::nullopt), "n1");
    store->insertComment(comment("c20b", 20, CommentData::CommentType::normal), "n1");
    // Newest first, whatever the order of insertion. "c20b" has the same time as "c20" and was
    // inserted later, so it goes behind it.
    EXPECT_EQ(store->nuvlosCommentIDs.get().at("n1").data()->items, (IDs{"c30", "c20", "c20b", "c10"}));
    // Each insertion adds one whatever the type, so the count is 4 until recountComments() looks
    // at the types.
    EXPECT_EQ(store->nuvlos.get().at("n1").commentCounts, 4);
    store->recountComments("n1");
    // "c20" and "c20b" remain; the system comment "c10" and the untyped "c30" drop out.
    EXPECT_EQ(store->nuvlos.get().at("n1").commentCounts, 2);  // only normal comments count
    store->removeComment("not-listed", "n1");
    // The count falls from 2 to 1 although the list does not hold this ID: the decrement does not
    // depend on finding it.
    EXPECT_EQ(store->nuvlos.get().at("n1").commentCounts, 1);
}

TEST_F(StoreListActions, PinsAreRankedAndMoved) {
    // Here the ID in "after" names the pin that will follow the new one: {a, b} with "b" gives {a,
    // p, b}. That is the reverse of insertNuvlo(), which places a post behind its neighbour. An ID
    // that is not in the list puts the pin last, and a pin already there is moved, not doubled.
    struct Case {
        IDs before;
        std::optional<std::string> after;
        IDs expected;
    };
    const Case cases[] = {
        {{"a", "b"}, "b", {"a", "p", "b"}},
        {{"a", "p", "b"}, "a", {"p", "a", "b"}},
        {{"a", "p"}, "p", {"a", "p"}},  // after itself: its old copy is gone first, so last
        {{"a"}, "gone", {"a", "p"}},
        {{}, std::nullopt, {"p"}},
    };
    for (const auto& c : cases) {
        store->groupsPinNuvloIDs.set({{"g1", c.before}});
        store->insertPinnedNuvlo(post("p"), "g1", c.after);
        EXPECT_EQ(store->groupsPinNuvloIDs.get().at("g1"), c.expected);
    }
}

}  // namespace
