/*
 * Checks pages of items that carry a position for the next fetch, and the queries that fetch them.
 * The merge tests join two pages whose cursors differ, so the result shows both how repeats were
 * dropped and whose cursor survived. Prepending to a page with items leaves that page's cursor
 * alone, while appending takes the one of the older page. The later tests build queries from a
 * decoded workspace, by view section or by time cursor, and compare their JSON text, so key order
 * and left-out keys count too.
 */
#include <gtest/gtest.h>

#include "NuvloCore/Workspace/AnyQueryStreamable.h"
#include "NuvloCore/Workspace/AnyStreamable.h"
#include "NuvloCore/Workspace/MemberData.h"
#include "NuvloCore/Workspace/NextQuery.h"
#include "NuvloCore/Workspace/ViewInfo.h"
#include "NuvloCore/Workspace/WorkspaceData.h"
#include "WorkspaceTestSupport.h"

namespace {

using namespace workspace_test;
using nuvlo::core::AnyQueryStreamable;
using nuvlo::core::AnyStreamable;
using nuvlo::runtime::Date;
using nuvlo::core::NextQuery;
using nuvlo::core::ViewInfo;
using nuvlo::core::WorkspaceData;
using nuvlo::core::coding::decodeJSON;
using nuvlo::core::coding::encodeJSON;

using Items = std::vector<std::string>;
using Page = AnyStreamable<std::string>;
using QueryPage = AnyQueryStreamable<std::string>;

const Date kOwnCursor = Date::fromSecondsSince1970(100);
const Date kOtherCursor = Date::fromSecondsSince1970(50);

// Queries made here differ in memberID alone, which is how the merge tests tell whose query a
// result carries.
NextQuery query(const char* memberID) { return NextQuery{memberID, 20, std::nullopt, {}, std::nullopt, {}}; }

// One merge. The flag goes unchanged into the second argument of prepending or appending: with
// false the first of equal items in the joined list stays, with true the last.
struct MergeCase {
    const char* name;
    Items page;
    Items other;
    bool flag;
    Items expected;
};

// The joined list is other followed by page. For {b, c} and {c, a} that is c, a, b, c: dropping
// the later c gives c, a, b, dropping the earlier one gives a, b, c.
TEST(AnyStreamable, PrependingPutsTheNewerPageFirstAndKeepsItsOwnCursor) {
    const MergeCase cases[] = {
        {"keepFirst", {"b", "c"}, {"c", "a"}, false, {"c", "a", "b"}},
        {"keepLast", {"b", "c"}, {"c", "a"}, true, {"a", "b", "c"}},
        {"repeatsWithinOther", {"x"}, {"a", "a", "b"}, false, {"a", "b", "x"}},
        {"emptyOther", {"b", "c"}, {}, false, {"b", "c"}},
    };
    for (const auto& merge : cases) {
        SCOPED_TRACE(merge.name);
        const auto result = Page{merge.page, kOwnCursor}.prepending(Page{merge.other, kOtherCursor}, merge.flag);
        EXPECT_EQ(result, (Page{merge.expected, kOwnCursor}));
    }
    // A page without items is replaced by the newer page whole, its missing cursor included.
    const Page other{{"a", "a"}, std::nullopt};
    // The repeat in other survives here: a, a is returned as it is, whereas a merge into a page
    // with items turns a, a, b into a, b.
    EXPECT_EQ((Page{{}, kOwnCursor}.prepending(other, false)), other);
}

// Here page comes first in the joined list. In keepLast, a, b, c, b, d loses its earlier b and
// becomes a, c, b, d. An empty page gets no shortcut: the repeats of other are still dropped.
TEST(AnyStreamable, AppendingPutsTheOlderPageBehindAndTakesItsCursor) {
    const MergeCase cases[] = {
        {"keepFirst", {"b", "c"}, {"c", "a"}, false, {"b", "c", "a"}},
        {"keepLast", {"a", "b", "c"}, {"b", "d"}, true, {"a", "c", "b", "d"}},
        {"keepFirstWithRepeats", {"a", "b", "c"}, {"b", "d", "a"}, false, {"a", "b", "c", "d"}},
        {"keepLastMovesEachRepeat", {"a", "b", "a"}, {"b", "a"}, true, {"b", "a"}},
        {"emptyPage", {}, {"a", "b", "a"}, false, {"a", "b"}},
    };
    for (const auto& merge : cases) {
        SCOPED_TRACE(merge.name);
        const auto result = Page{merge.page, kOwnCursor}.appending(Page{merge.other, kOtherCursor}, merge.flag);
        EXPECT_EQ(result, (Page{merge.expected, kOtherCursor}));
    }
    // An older page without a cursor clears the one that was there; it is not kept as a fallback.
    EXPECT_FALSE((Page{{"a"}, kOwnCursor}.appending(Page{{}, std::nullopt}, false).nextTs));
}

// The flag of prepending reads the other way round than in AnyStreamable: true keeps the first of
// equal items and false the last. Changing from one page type to the other therefore means
// inverting the argument.
TEST(AnyQueryStreamable, MergesKeepOrTakeTheQuery) {
    const QueryPage page{{"b", "c"}, query("own")};
    const QueryPage other{{"c", "a"}, query("other")};
    // Dereferences nextQuery without a check, so it is for results that have a query.
    const auto memberOf = [](const QueryPage& result) { return result.nextQuery->memberID; };

    const auto keepFirst = page.prepending(other, true);
    EXPECT_EQ(keepFirst.items, (Items{"c", "a", "b"}));
    EXPECT_EQ(memberOf(keepFirst), "own");
    const auto keepLast = page.prepending(other, false);
    EXPECT_EQ(keepLast.items, (Items{"a", "b", "c"}));
    EXPECT_EQ(memberOf(keepLast), "own");
    // No shortcut for a page without items: the query stays its own.
    const auto fromEmpty = QueryPage{{}, query("own")}.prepending(QueryPage{{"a", "a"}, query("other")}, true);
    EXPECT_EQ(fromEmpty.items, (Items{"a"}));
    EXPECT_EQ(memberOf(fromEmpty), "own");
    EXPECT_FALSE((QueryPage{{}, std::nullopt}.prepending(other, true).nextQuery));

    const auto appended = page.appending(other, false);
    EXPECT_EQ(appended.items, (Items{"b", "c", "a"}));
    EXPECT_EQ(memberOf(appended), "other");

    const auto lengths = page.map([](const std::string& item) { return item.size(); });
    EXPECT_EQ(lengths.items, (std::vector<std::size_t>{1, 1}));
    EXPECT_EQ(lengths.nextQuery->memberID, "own");
}

// A missing cursor must stay missing and a present one must pass through, even when compactMap
// drops items or changes their type.
TEST(AnyStreamable, MapsKeepTheCursor) {
    const Page page{{"a", "bb", "ccc"}, std::nullopt};
    const auto lengths = page.map([](const std::string& item) { return item.size(); });
    EXPECT_EQ(lengths, (AnyStreamable<std::size_t>{{1, 2, 3}, std::nullopt}));
    const auto longOnes = Page{{"a", "bb", "ccc"}, kOwnCursor}.compactMap([](const std::string& item) {
        return item.size() > 1 ? std::optional<std::string>(item + "!") : std::nullopt;
    });
    EXPECT_EQ(longOnes, (Page{{"bb!", "ccc!"}, kOwnCursor}));
    const auto none = page.compactMap([](const std::string&) { return std::optional<int>(); });
    EXPECT_TRUE(none.items.empty());
    EXPECT_FALSE(none.nextTs);
}

// An item whose id and equality can disagree: {a, 1} and {a, 2} share an id without being equal.
// That separates the methods that look items up by id from those that compare whole values.
struct Versioned {
    std::string key;
    int version = 0;
    const std::string& id() const { return key; }
    bool operator==(const Versioned&) const = default;
};

TEST(AnyStreamable, UpdateReplacesTheFirstItemWithTheSameID) {
    AnyStreamable<Versioned> page{{{"a", 1}, {"b", 1}, {"a", 2}}, kOwnCursor};
    const auto unchanged = page;
    // An id that is not on the page changes nothing; the item is not added.
    page.update({"z", 9});
    EXPECT_EQ(page, unchanged);
    page.update({"a", 7});
    EXPECT_EQ(page.items, (std::vector<Versioned>{{"a", 7}, {"b", 1}, {"a", 2}}));

    const auto copy = unchanged.updating({"b", 5});
    EXPECT_EQ(copy, (AnyStreamable<Versioned>{{{"a", 1}, {"b", 5}, {"a", 2}}, kOwnCursor}));
    EXPECT_EQ(unchanged.items[1].version, 1);

    // The third item is replaced although the first has the same id, because {a, 1} does not equal
    // {a, 2}. For the same reason {a, 3} finds no match below.
    EXPECT_EQ(unchanged.replacing({"a", 2}, {"c", 1}).items,
              (std::vector<Versioned>{{"a", 1}, {"b", 1}, {"c", 1}}));
    EXPECT_EQ(unchanged.replacing({"a", 3}, {"c", 1}), unchanged);
    EXPECT_EQ(unchanged.removing({"a", 1}), (AnyStreamable<Versioned>{{{"b", 1}, {"a", 2}}, kOwnCursor}));
    EXPECT_EQ(unchanged.removing({"q", 1}), unchanged);
}

TEST(AnyStreamable, EmptyPageHasACurrentCursor) {
    // Two clock readings enclose the call, so the cursor can be checked without knowing the exact
    // time.
    const auto before = Date::now();
    const auto page = Page::empty();
    EXPECT_TRUE(page.items.empty());
    ASSERT_TRUE(page.nextTs);
    EXPECT_GE(*page.nextTs, before);
    EXPECT_LE(*page.nextTs, Date::now());
}

TEST(AnyStreamable, Coding) {
    expectRoundTrip<Page>(R"({"items":["a","b"],"nextTs":1700000000})");
    // A missing nextTs decodes to no cursor and is left out again when written, rather than
    // written as null.
    const auto page = decodeJSON<Page>(R"({"items":[]})");
    EXPECT_FALSE(page.nextTs);
    EXPECT_EQ(encodeJSON(page), R"({"items":[]})");
    expectDecodeFailures<Page>({
        {"missingItems", R"({"nextTs":1})", keyNotFound, "items"},
        {"cursorOfWrongType", R"({"items":[],"nextTs":"1"})", typeMismatch, "nextTs"},
    });
    // The error path names the position in the list as well as the key.
    expectDecodeFailure<AnyStreamable<nuvlo::core::MemberData>>(
        {"badItem", R"({"items":[)" + edited(kMinimalMember, {{"role", R"("Owner")"}}) + "]}", dataCorrupted,
         "items[0].role"});
    EXPECT_EQ(decodeJSON<QueryPage>(R"({"items":["a"]})").nextQuery.has_value(), false);
}

// Queries.

constexpr std::string_view kQuery =
    R"({"memberId":"m1","limit":20,"sorts":[{"type":"create_on","fieldId":null,"isDescent":true,"next":12}],)"
    R"("groupByFilters":{"type":"single_select","value":"x","fieldId":"f1","operator":"eq"},)"
    R"("filters":[{"type":"text","value":"a","fieldId":"f2","operator":"contains"}],"filterLogicalOperator":"AND"})";

TEST(NextQuery, Coding) {
    expectRoundTrip<NextQuery>(kQuery);
    const std::string bare = without(edited(kQuery, {{"sorts", "[]"}}), {"groupByFilters", "filters"});
    expectRoundTrip<NextQuery>(bare);
    expectRoundTrip<QueryPage>(R"({"items":["a"],"nextQuery":)" + std::string(kQuery) + "}");
    expectDecodeFailures<NextQuery>({
        {"missingLogicalOperator", without(kQuery, {"filterLogicalOperator"}), keyNotFound, "filterLogicalOperator"},
        {"missingSorts", without(kQuery, {"sorts"}), keyNotFound, "sorts"},
        {"nullSorts", edited(kQuery, {{"sorts", "null"}}), valueNotFound, "sorts"},
        {"fractionalLimit", edited(kQuery, {{"limit", "2.5"}}), dataCorrupted, "limit"},
        // "sorts" is read before "filters".
        {"readOrder", edited(kQuery, {{"sorts", "{}"}, {"filters", "1"}}), typeMismatch, "sorts"},
    });
}

// The queries built from this workspace carry m1, which is neither its userId nor its ownerId, so
// the id comes from the embedded member record.
const std::string kWorkspace =
    R"({"workspaceId":"w1","ownerId":"o1","name":"Studio","logo":"","domain":"","userId":"u1","createAt":1,)"
    R"("updateAt":2,"userMemberInfo":)" + std::string(kMinimalMember) + "}";

// The OR set here differs from the AND that time cursor queries carry, so a section query shows
// whether it took the view's operator. Without a kind the view has no group-by.
ViewInfo viewGroupedBy(std::optional<nuvlo::core::FieldInfo::FieldType> kind) {
    ViewInfo view;
    view.viewID = "v1";
    view.filterLogicalOperator = nuvlo::core::FilterLogicalOperator::or_;
    if (kind) view.groupBy = ViewInfo::GroupByData{"f1", *kind, {}, {}};
    return view;
}

TEST(NextQuery, ViewSectionQueries) {
    using Kind = nuvlo::core::FieldInfo::FieldType;
    const auto workspace = decodeJSON<WorkspaceData>(kWorkspace);
    struct SectionCase {
        Kind kind;
        std::optional<std::string> section;
        const char* condition;
    };
    // Multi-select and people sections compare with contains and wrap the value in a list; the
    // other kinds listed use eq and a bare value. No section, or the exact text NULL, becomes a
    // null value, which is not wrapped even for contains. NULLish merely begins that way and stays
    // ordinary text.
    const SectionCase cases[] = {
        {Kind::multiSelect, "x", R"({"type":"multi_select","value":["x"],"fieldId":"f1","operator":"contains"})"},
        {Kind::people, "m2", R"({"type":"people","value":["m2"],"fieldId":"f1","operator":"contains"})"},
        {Kind::singleSelect, "x", R"({"type":"single_select","value":"x","fieldId":"f1","operator":"eq"})"},
        {Kind::text, "NULLish", R"({"type":"text","value":"NULLish","fieldId":"f1","operator":"eq"})"},
        {Kind::multiSelect, std::nullopt, R"({"type":"multi_select","value":null,"fieldId":"f1","operator":"contains"})"},
        {Kind::singleSelect, "NULL", R"({"type":"single_select","value":null,"fieldId":"f1","operator":"eq"})"},
        {Kind::checkbox, std::nullopt, R"({"type":"checkbox","value":null,"fieldId":"f1","operator":"eq"})"},
    };
    // The view's filters are combined as the view says (here OR), as its statistics are.
    for (const auto& section : cases) {
        SCOPED_TRACE(section.condition);
        const auto built = NextQuery::forViewSection(workspace, viewGroupedBy(section.kind), section.section, 20);
        EXPECT_EQ(encodeJSON(built), std::string(R"({"memberId":"m1","limit":20,"sorts":[],"groupByFilters":)") +
                                         section.condition + R"(,"filterLogicalOperator":"OR"})");
    }

    // Without a group-by the section value plays no part; the view's sorts and filters go along.
    auto plain = viewGroupedBy(std::nullopt);
    plain.sorts = std::vector<NextQuery::Sort>{{"create_on", std::nullopt, false, std::nullopt}};
    plain.filters = std::vector<nuvlo::core::FilterData>{
        decodeJSON<nuvlo::core::FilterData>(R"({"type":"text","value":"a","fieldId":"f2","operator":"contains"})")};
    // In the sort, an absent fieldId is written as null but an absent next is left out.
    EXPECT_EQ(encodeJSON(NextQuery::forViewSection(workspace, plain, std::string("x"), 5)),
              R"({"memberId":"m1","limit":5,"sorts":[{"type":"create_on","fieldId":null,"isDescent":false}],)"
              R"("filters":[{"type":"text","value":"a","fieldId":"f2","operator":"contains"}],)"
              R"("filterLogicalOperator":"OR"})");
}

TEST(NextQuery, TimeCursorQueriesCutTheFractionTowardZero) {
    const auto workspace = decodeJSON<WorkspaceData>(kWorkspace);
    // Rounding down would turn -12.9 into -13; cutting gives -12. Seconds beyond 64 bits are held
    // at the ends of the range, as a plain conversion of 1e300 to an integer is undefined in C++.
    const std::pair<double, const char*> cases[] = {
        {12.9, "12"}, {-12.9, "-12"}, {1700000000.5, "1700000000"}, {1e300, "9223372036854775807"},
        {-1e300, "-9223372036854775808"},
    };
    for (const auto& [seconds, cursor] : cases) {
        EXPECT_EQ(encodeJSON(NextQuery::forTimeCursor(workspace, true, Date::fromSecondsSince1970(seconds), 20)),
                  std::string(R"({"memberId":"m1","limit":20,"sorts":[{"type":"create_on","fieldId":null,)") +
                      R"("isDescent":true,"next":)" + cursor + R"(}],"filterLogicalOperator":"AND"})");
    }
    const auto newer = NextQuery::forTimeCursor(workspace, false, Date::fromSecondsSince1970(3), 20);
    EXPECT_FALSE(newer.sorts.at(0).isDescent);
    EXPECT_FALSE(newer.filters || newer.groupByFilters);
}

}  // namespace
