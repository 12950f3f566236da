/*
 * Pins down where a post's ID lands in the store's lists when the post is inserted, stored,
 * replaced or removed, and how a fetched page is merged into a list. The fixture gives the store
 * workspace w1 and group g1 with views v1 and v2; a test then sets the lists it needs, calls a
 * store method and reads the lists back through the small helpers. Lists hold only IDs, while
 * posts and comments sit in maps of their own, so filing and caching are checked separately. The
 * merge test works on plain values and needs no store.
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
#include "Platform/Runtime/UserDefaults.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::core;
using nuvlo::store::NuvloStore;
template <class T>
using Loadable = orvane::essentials::Loadable<T>;
using IDs = std::vector<std::string>;
using Section = Loadable<AnyQueryStreamable<std::string>>;
using State = orvane::essentials::LoadableState;

CommentData comment(const std::string& id, double createAt) {
    CommentData value;
    value.commentID = id;
    value.createAt = nuvlo::runtime::Date::fromSecondsSince1970(createAt);
    return value;
}

// No comments (std::nullopt) and an empty comment vector are different inputs: the first means the
// copy came without inline comments, which the comment list test relies on.
NuvloData post(const std::string& id, std::optional<std::string> groupID = "g1",
               std::optional<std::vector<CommentData>> comments = std::nullopt) {
    NuvloData value;
    value.nuvloID = id;
    value.groupInfo.groupID = std::move(groupID);
    value.authorMemberInfo.memberID = "m1";
    value.commentInfo = std::move(comments);
    return value;
}

ViewInfo view(const std::string& id) {
    ViewInfo value;
    value.viewID = id;
    return value;
}

// The member ID serves only as a label here, so that a test can tell which of two cursors a list
// ended up with.
NextQuery cursor(const std::string& memberID) {
    NextQuery query;
    query.memberID = memberID;
    return query;
}

Section loadedSection(IDs items) { return Section::loaded({std::move(items), cursor("section")}); }

// A section without a value and one with an empty list both give {}, so a test that must tell them
// apart also has to look at data().
IDs itemsOf(const Section& section) { return section.data() ? section.data()->items : IDs{}; }

// Which cursor a list carries: the member ID each test's cursor is marked with.
std::optional<std::string> cursorOf(const std::optional<NextQuery>& query) {
    if (!query) return std::nullopt;
    return query->memberID;
}

// Reduces the sections to nested maps of plain IDs, so that whole views can be compared at once;
// state and cursor are dropped and need checks of their own.
std::map<std::string, std::map<std::string, IDs>> itemsOfViews(const std::map<std::string, NuvloStore::ViewSections>& views) {
    std::map<std::string, std::map<std::string, IDs>> result;
    for (const auto& [viewID, sections] : views) {
        for (const auto& [key, list] : sections) result[viewID][key] = itemsOf(list);
    }
    return result;
}

// One workspace "w1" with group "g1" of two views; the views' sections are set by each test.
class StoreFiling : public ::testing::Test {
protected:
    StoreFiling() : defaults(directory.path().toStdString()) {
        WorkspaceData workspace;
        workspace.workspaceID = "w1";
        // post() uses the same member ID, so the posts in these tests are written by the
        // workspace's own user.
        workspace.userMemberInfo.memberID = "m1";
        store->allWorkspaces.set(Loadable<AnyStreamable<WorkspaceData>>::loaded({{workspace}, std::nullopt}));
        GroupData group;
        group.groupID = "g1";
        group.name = "g1";
        group.viewInfo = {view("v1"), view("v2")};
        store->workspacesGroups.set({{"w1", Loadable<WorkspaceGroupsData>::loaded({{group}, {}})}});
        // Views start without sections, so a test that sets none can also check that none appear.
        store->viewsNuvloIDs.set({});
    }

    // Runs before the members are destroyed, so no task of the store is still at work when the
    // settings and services it was given go away. A task that never ends fails the test here.
    void TearDown() override {
        EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return !store->hasRunningTasks(); }));
    }

    std::unique_ptr<NuvloStore> makeStore() {
        // The address is on the local machine, so no test depends on a real service.
        auto repository = nuvlo::store::NuvloWebRepository(services.urlSession, services.authMiddleware,
                                                           "https://127.0.0.1:9", {}, [] {});
        return std::make_unique<NuvloStore>(std::move(repository), services, NuvloStore::Settings{&defaults});
    }

    const Section& section(const std::string& viewID, const std::string& key) {
        return store->viewsNuvloIDs.get().at(viewID).at(key);
    }

    // The order of these members matters. They are built from top to bottom: defaults needs the
    // directory's path, and makeStore() uses both services and defaults. They are destroyed in
    // reverse, so the store goes first and the directory last.
    QTemporaryDir directory;
    nuvlo::platform::UserDefaults defaults;
    const nuvlo::store::Services services = nuvlo::store::makeServices();
    std::unique_ptr<NuvloStore> store = makeStore();
};

TEST_F(StoreFiling, PostOfAnUnknownOrMissingGroupIsOnlyCached) {
    // Covers a post with no group and one whose group the store does not know. The IDs become
    // "pnone" and "pgone", so the second pass cannot pass on the post cached by the first.
    for (const auto& groupID : {std::optional<std::string>{}, std::optional<std::string>{"gone"}}) {
        store->viewsNuvloIDs.set({{"v1", {{"NULL", loadedSection({"a"})}}}});
        store->workspacesNuvloIDs.set({{"w1", Loadable<AnyStreamable<std::string>>::loaded({{"a"}, std::nullopt})}});
        const auto p = post("p" + groupID.value_or("none"), groupID, std::vector{comment("c1", 5)});
        store->insertNuvlo(p, std::nullopt);
        EXPECT_TRUE(store->nuvlos.get().contains(p.nuvloID));
        EXPECT_TRUE(store->comments.get().contains("c1"));
        EXPECT_EQ(store->nuvlosCommentIDs.get().at(p.nuvloID).data()->items, IDs{"c1"});
        // Neither list takes the ID: without a known group there is no view to file it under, and
        // the workspace list is left alone as well.
        EXPECT_EQ(itemsOf(section("v1", "NULL")), IDs{"a"});
        EXPECT_EQ(store->workspacesNuvloIDs.get().at("w1").data()->items, IDs{"a"});
    }
}

TEST_F(StoreFiling, CommentListsOfStoredAndInsertedPosts) {
    // A new post without inline comments gets an empty loaded list without a cursor.
    store->insertNuvlo(post("p1"), std::nullopt);
    const auto& inserted = store->nuvlosCommentIDs.get().at("p1");
    EXPECT_EQ(inserted.state(), State::loaded);
    EXPECT_TRUE(inserted.data()->items.empty());
    EXPECT_FALSE(inserted.data()->nextTs);

    // A fetched copy without inline comments keeps the list the post has.
    IDs twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back("old" + std::to_string(i));
    store->nuvlosCommentIDs.set({{"p1", Loadable<AnyStreamable<std::string>>::loaded({twenty, std::nullopt})}});
    // storeNuvlo() is the path for fetched copies. If it treated missing inline comments as an
    // empty list, as insertion does for a new post, a refresh would throw away comments already
    // loaded.
    store->storeNuvlo(post("p1"));
    EXPECT_EQ(store->nuvlosCommentIDs.get().at("p1").data()->items, twenty);

    // A fetched copy with inline comments replaces it; the cursor is the last comment's date.
    store->storeNuvlo(post("p1", "g1", std::vector{comment("c1", 10), comment("c2", 20)}));
    const auto& stored = store->nuvlosCommentIDs.get().at("p1");
    // The extra parentheses are needed: the preprocessor does not see braces as grouping and would
    // split the macro's arguments at the comma.
    EXPECT_EQ(stored.data()->items, (IDs{"c1", "c2"}));
    EXPECT_EQ(stored.data()->nextTs, nuvlo::runtime::Date::fromSecondsSince1970(20));
    EXPECT_TRUE(store->comments.get().contains("c2"));
}

TEST_F(StoreFiling, PlacingTheIDInTheViewSections) {
    // Each row gives the sections of v1 before the insertion, where to insert, and the IDs
    // expected afterwards. With no neighbour the ID goes to the front of "NULL"; with one,
    // directly behind it in whichever section holds it: "b" in {b, c} gives {b, new, c}. If the
    // neighbour, the "NULL" section or the section named by the closure is missing, nothing is
    // placed and no section is created.
    struct Case {
        const char* name;
        NuvloStore::ViewSections before;
        std::optional<std::string> after;
        std::optional<std::string> sectionOfClosure;  // set: the closure variant is used
        std::map<std::string, IDs> expected;
    };
    const std::vector<Case> cases{
        {"front of NULL", {{"NULL", loadedSection({"a", "b"})}}, std::nullopt, std::nullopt,
         {{"NULL", {"new", "a", "b"}}}},
        {"after the last item", {{"NULL", loadedSection({"a"})}, {"x", loadedSection({"b", "c"})}}, "c", std::nullopt,
         {{"NULL", {"a"}}, {"x", {"b", "c", "new"}}}},
        {"after an inner item", {{"x", loadedSection({"b", "c"})}}, "b", std::nullopt, {{"x", {"b", "new", "c"}}}},
        {"neighbour in no section", {{"NULL", loadedSection({"a"})}}, "zzz", std::nullopt, {{"NULL", {"a"}}}},
        {"grouped view without NULL", {{"x", loadedSection({"a"})}}, std::nullopt, std::nullopt, {{"x", {"a"}}}},
        {"already listed: stays listed once", {{"NULL", loadedSection({"new"})}}, std::nullopt, std::nullopt, {{"NULL", {"new"}}}},
        {"section named by the closure", {{"NULL", loadedSection({"a"})}, {"x", loadedSection({"b"})}}, std::nullopt,
         "x", {{"NULL", {"a"}}, {"x", {"new", "b"}}}},
        {"closure names a missing section", {{"NULL", loadedSection({"a"})}}, std::nullopt, "y", {{"NULL", {"a"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store->viewsNuvloIDs.set({{"v1", c.before}});
        // Stays empty unless the row names a section; an empty closure selects the ordinary
        // placing rules.
        NuvloStore::SectionKeyOfView closure;
        // Gives the same answer whatever view is asked about. It captures the row by reference,
        // which holds because it is used only within this pass.
        if (c.sectionOfClosure) closure = [&](const std::string&) { return c.sectionOfClosure; };
        store->insertNuvlo(post("new"), c.after, closure);
        EXPECT_EQ(itemsOfViews(store->viewsNuvloIDs.get())["v1"], c.expected);
        // The view without sections gets none.
        EXPECT_FALSE(store->viewsNuvloIDs.get().contains("v2"));
    }
}

// A post created elsewhere goes where the view's query would list it: the section its
// group-by value names (each one of a multi-valued field), "NULL" without a value, none when the
// value names no section.
TEST_F(StoreFiling, ANewPostGoesToTheSectionsItsGroupByValueNames) {
    // The fixture's views have no group-by, so the group is rebuilt under the same ID with one
    // single-select and one multi-select view, and replaces the fixture's group.
    ViewInfo byStatus = view("v1");
    byStatus.groupBy = ViewInfo::GroupByData{"status", FieldInfo::FieldType::singleSelect, {}, {}};
    ViewInfo byTags = view("v2");
    byTags.groupBy = ViewInfo::GroupByData{"tags", FieldInfo::FieldType::multiSelect, {}, {}};
    GroupData group;
    group.groupID = "g1";
    group.name = "g1";
    group.viewInfo = {byStatus, byTags};
    store->workspacesGroups.set({{"w1", Loadable<WorkspaceGroupsData>::loaded({{group}, {}})}});

    using Strings = FieldDatumValue::Strings;
    // The two views are judged independently. Status "done" with tags {red, blue} lands in one
    // section of v1 and in two of v2. Status "later" has no section and is listed nowhere, not
    // even under "NULL", whereas an absent field, a null value and an empty tag list all count as
    // no value and go to "NULL".
    struct Case {
        const char* name;
        std::optional<std::map<std::string, FieldDatumValue>> fields;
        std::map<std::string, IDs> byStatus;
        std::map<std::string, IDs> byTags;
    };
    const std::vector<Case> cases{
        {"no values", std::nullopt, {{"NULL", {"new"}}, {"todo", {}}, {"done", {}}}, {{"NULL", {"new"}}, {"red", {}}, {"blue", {}}}},
        {"named sections",
         std::map<std::string, FieldDatumValue>{{"status", {std::string("done")}}, {"tags", {Strings{"red", "blue"}}}},
         {{"NULL", {}}, {"todo", {}}, {"done", {"new"}}},
         {{"NULL", {}}, {"red", {"new"}}, {"blue", {"new"}}}},
        {"a value without a section, an empty list",
         std::map<std::string, FieldDatumValue>{{"status", {std::string("later")}}, {"tags", {Strings{}}}},
         {{"NULL", {}}, {"todo", {}}, {"done", {}}},
         {{"NULL", {"new"}}, {"red", {}}, {"blue", {}}}},
        {"a null value", std::map<std::string, FieldDatumValue>{{"status", {}}},
         {{"NULL", {"new"}}, {"todo", {}}, {"done", {}}}, {{"NULL", {"new"}}, {"red", {}}, {"blue", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set afresh in each pass, since the same ID is inserted every time and one left over from
        // the row before would falsify the result.
        store->viewsNuvloIDs.set({{"v1", {{"NULL", loadedSection({})}, {"todo", loadedSection({})}, {"done", loadedSection({})}}},
                                  {"v2", {{"NULL", loadedSection({})}, {"red", loadedSection({})}, {"blue", loadedSection({})}}}});
        NuvloData created = post("new");
        created.fieldData = c.fields;
        store->insertNuvlo(created, std::nullopt);
        EXPECT_EQ(itemsOfViews(store->viewsNuvloIDs.get())["v1"], c.byStatus);
        EXPECT_EQ(itemsOfViews(store->viewsNuvloIDs.get())["v2"], c.byTags);
    }
}

TEST_F(StoreFiling, ListsAreEditedInTheirKeptValueAndKeepTheirState) {
    const auto failure = orvane::essentials::LoadableError::notFound();
    // A section that was never requested has no list to edit, so it must stay that way: giving it
    // just the new ID would make it look as if it had been fetched. The loading section holds an
    // earlier list, which can be edited while the load goes on.
    store->viewsNuvloIDs.set({{"v1", {{"NULL", Section::notRequested()}}},
                              {"v2", {{"NULL", Section::isLoading(AnyQueryStreamable<std::string>{{"a"}, cursor("x")})}}}});
    store->workspacesNuvloIDs.set(
        {{"w1", Loadable<AnyStreamable<std::string>>::failed(AnyStreamable<std::string>{{"a"}, std::nullopt}, failure)}});
    store->insertNuvlo(post("new"), std::nullopt);

    EXPECT_EQ(section("v1", "NULL").state(), State::notRequested);
    EXPECT_FALSE(section("v1", "NULL").data());
    EXPECT_EQ(section("v2", "NULL").state(), State::isLoading);
    EXPECT_EQ(itemsOf(section("v2", "NULL")), (IDs{"new", "a"}));
    // Insertion at the front leaves the cursor for older pages as it was.
    EXPECT_EQ(cursorOf(section("v2", "NULL").data()->nextQuery), "x");
    const auto& workspaceList = store->workspacesNuvloIDs.get().at("w1");
    // The failed state survives the edit, so a new post does not hide that the last load went
    // wrong, and the kept items still gain the new ID.
    EXPECT_EQ(workspaceList.state(), State::failed);
    EXPECT_EQ(workspaceList.data()->items, (IDs{"new", "a"}));
}

TEST_F(StoreFiling, NoWorkspaceListIsCreated) {
    // The fixture sets no workspace list. A list made here with one ID could be taken for a
    // fetched one, so the map must stay empty.
    store->insertNuvlo(post("new"), std::nullopt);
    EXPECT_TRUE(store->workspacesNuvloIDs.get().empty());
}

TEST_F(StoreFiling, ReplaceAndRemoveTouchOneOccurrenceOfOneSection) {
    // "p" is there twice in one section and once in another, so the checks can show both limits:
    // one occurrence and one section per call.
    store->viewsNuvloIDs.set({{"v1", {{"a-section", loadedSection({"x", "p", "p"})}, {"b-section", loadedSection({"p"})}}}});
    // {x, p, p} becomes {x, q, p}: the first "p" is exchanged in place, and the position of the
    // others does not change.
    store->replaceNuvloID(post("p"), post("q"), view("v1"));
    EXPECT_EQ(itemsOf(section("v1", "a-section")), (IDs{"x", "q", "p"}));
    EXPECT_EQ(itemsOf(section("v1", "b-section")), IDs{"p"});

    // Takes out the "p" left over from the replacement; the section keeps its cursor, and the "p"
    // in the other section stays.
    store->removeNuvloID("p", view("v1"));
    EXPECT_EQ(itemsOf(section("v1", "a-section")), (IDs{"x", "q"}));
    EXPECT_EQ(itemsOf(section("v1", "b-section")), IDs{"p"});
    EXPECT_EQ(cursorOf(section("v1", "a-section").data()->nextQuery), "section");

    // IDs, views and sections the store does not hold change nothing.
    const auto before = itemsOfViews(store->viewsNuvloIDs.get());
    store->replaceNuvloID(post("absent"), post("q2"), view("v1"));
    store->removeNuvloID("absent", view("v1"));
    store->replaceNuvloID(post("x"), post("q2"), view("unknown"));
    store->removeNuvloID("x", view("unknown"));
    EXPECT_EQ(itemsOfViews(store->viewsNuvloIDs.get()), before);
}

TEST(StoreSectionPages, MergingAFetchedPageIntoASection) {
    using Page = AnyQueryStreamable<std::string>;
    // Prepending keeps the list's cursor, because the end of the list has not moved; appending
    // takes the page's cursor, because the list now ends where the page does. The flag decides
    // which copy of a doubled ID survives: {a, b, c} with {b, d} appended gives {a, b, c, d} when
    // the first is kept and {a, c, b, d} when the last is.
    struct Case {
        const char* name;
        IDs list;
        IDs page;
        bool appending;
        bool flag;  // keepLast when appending, keepFirst when prepending
        IDs expected;
        std::string cursor;
    };
    // Both prepending rows expect {c, a, b}: the two copies of "a" stand side by side in c, a, a,
    // b, so either choice leaves the same order.
    const std::vector<Case> cases{
        {"newer page, keep first", {"a", "b"}, {"c", "a"}, false, true, {"c", "a", "b"}, "list"},
        {"newer page, keep the list's copy", {"a", "b"}, {"c", "a"}, false, false, {"c", "a", "b"}, "list"},
        {"older page, keep first", {"a", "b", "c"}, {"b", "d"}, true, false, {"a", "b", "c", "d"}, "page"},
        {"older page, keep last", {"a", "b", "c"}, {"b", "d"}, true, true, {"a", "c", "b", "d"}, "page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Page list{c.list, cursor("list")};
        const Page page{c.page, cursor("page")};
        const auto merged = c.appending ? list.appending(page, c.flag) : list.prepending(page, c.flag);
        EXPECT_EQ(merged.items, c.expected);
        EXPECT_EQ(cursorOf(merged.nextQuery), c.cursor);
    }
}

}  // namespace
