/*
 * Checks the JSON forms of a view definition and of the per-group post counts. View tests start
 * from one complete view and change or remove single paths, which shows the optional parts, the
 * error paths and the order of reading. The count tests compare decoded sections with the built-in
 * default list, and the last one asks several threads for that list to confirm that they get the
 * same object.
 */
#include <gtest/gtest.h>

#include <thread>

#include "NuvloCore/Workspace/GroupViewNuvlosStat.h"
#include "NuvloCore/Workspace/ViewInfo.h"
#include "WorkspaceTestSupport.h"

namespace {

using namespace workspace_test;
using nuvlo::core::GroupViewNuvlosStat;
using nuvlo::core::ViewInfo;
using nuvlo::core::coding::decodeJSON;
using nuvlo::core::coding::encodeJSON;

// The sort carries an explicit "fieldId":null that belongs to the text to be reproduced, whereas a
// null for an optional key of the view itself is dropped on output. The "NULL" in hiddenGroups is
// an ordinary string, not a JSON null.
constexpr std::string_view kView =
    R"({"viewId":"v1","name":"Board","type":"kanban",)"
    R"("sorts":[{"type":"create_on","fieldId":null,"isDescent":true}],)"
    R"("fieldSettings":[{"fieldId":"f1","ranks":"a0","width":120,"display":true,"createAt":100,"updateAt":200}],)"
    R"("openPageMode":1,"isDefault":false,)"
    R"("groupBy":{"type":"single_select","fieldId":"f1","hiddenGroups":["NULL"],"visibleGroups":["o1","o2"]},)"
    R"("filters":[{"type":"text","value":"x","fieldId":"f3","operator":"contains"}],"filterLogicalOperator":"OR"})";

TEST(ViewInfo, RoundTripsInWireOrder) {
    expectRoundTrip<ViewInfo>(kView);
    const auto view = decodeJSON<ViewInfo>(kView);
    EXPECT_EQ(view.id(), "v1");
    EXPECT_EQ(view.type, ViewInfo::ViewInfoType::kanban);
    EXPECT_EQ(view.groupBy->visibleGroups.size(), 2u);
    // The enumerator ends in an underscore because "or" is an operator token in C++; the wire text
    // is "OR".
    EXPECT_EQ(view.filterLogicalOperator, ViewInfo::FilterLogicalOperator::or_);
}

TEST(ViewInfo, OptionalPartsMissingOrNullAreAbsentAndNotWritten) {
    const std::string bare = without(kView, {"sorts", "filters", "groupBy", "filterLogicalOperator"});
    const auto view = decodeJSON<ViewInfo>(bare);
    EXPECT_FALSE(view.sorts || view.filters || view.groupBy || view.filterLogicalOperator);
    EXPECT_EQ(encodeJSON(view), bare);
    // Sending null for the four optional keys must give the same view as leaving them out.
    EXPECT_EQ(decodeJSON<ViewInfo>(edited(kView, {{"sorts", "null"},
                                                  {"filters", "null"},
                                                  {"groupBy", "null"},
                                                  {"filterLogicalOperator", "null"}})),
              view);
    // fieldSettings is required but may be an empty list, which is written back as [] and not
    // dropped.
    const std::string noSettings = edited(bare, {{"fieldSettings", "[]"}});
    EXPECT_EQ(encodeJSON(decodeJSON<ViewInfo>(noSettings)), noSettings);
    // Within a setting, width, createAt and updateAt may be missing and must not reappear as null
    // or zero.
    const std::string sparseSetting = edited(bare, {{"fieldSettings", R"([{"fieldId":"f","ranks":"r","display":false}])"}});
    expectRoundTrip<ViewInfo>(sparseSetting);
}

TEST(ViewInfo, DecodeFailures) {
    // Codes match exactly, letter case included: "or" fails where "OR" is valid, with
    // dataCorrupted because the value is a string but no known code. In the last row both
    // groupBy.type and filters are bad, and the error names the one read first.
    expectDecodeFailures<ViewInfo>({
        {"missingFieldSettings", without(kView, {"fieldSettings"}), keyNotFound, "fieldSettings"},
        {"unknownType", edited(kView, {{"type", R"("board")"}}), dataCorrupted, "type"},
        {"settingWithoutRanks", edited(kView, {{"fieldSettings", R"([{"fieldId":"f","display":true}])"}}), keyNotFound,
         "fieldSettings[0].ranks"},
        {"groupByWithoutVisibleGroups", without(kView, {"groupBy.visibleGroups"}), keyNotFound,
         "groupBy.visibleGroups"},
        {"badSort", edited(kView, {{"sorts", R"([{"type":"t","isDescent":true,"next":false}])"}}), typeMismatch,
         "sorts[0].next"},
        {"badFilter", edited(kView, {{"filters", R"([{"type":"text","value":"x","fieldId":"f","operator":"like"}])"}}),
         dataCorrupted, "filters[0].operator"},
        {"lowerCaseLogicalOperator", edited(kView, {{"filterLogicalOperator", R"("or")"}}), dataCorrupted,
         "filterLogicalOperator"},
        {"nullOpenPageMode", edited(kView, {{"openPageMode", "null"}}), valueNotFound, "openPageMode"},
        // "groupBy" is read before "filters".
        {"readOrder",
         edited(kView, {{"groupBy.type", R"("bogus")"}, {"filters", "5"}}), dataCorrupted, "groupBy.type"},
    });
}

TEST(ViewInfo, ViewsWithOneIDDifferInAnyOtherField) {
    // Equality looks at the whole view, including nested lists such as hiddenGroups, so a matching
    // ID does not mean an unchanged view.
    const auto view = decodeJSON<ViewInfo>(kView);
    const auto renamed = decodeJSON<ViewInfo>(edited(kView, {{"name", R"("List")"}}));
    EXPECT_EQ(view.id(), renamed.id());
    EXPECT_NE(view, renamed);
    EXPECT_NE(view, decodeJSON<ViewInfo>(edited(kView, {{"groupBy.hiddenGroups", "[]"}})));
    EXPECT_EQ(hashOf(view), hashOf(decodeJSON<ViewInfo>(kView)));
}

TEST(GroupViewNuvlosStat, DecodesSectionsAndMatchesTheDefault) {
    EXPECT_TRUE(decodeJSON<GroupViewNuvlosStat>(R"({"stats":[]})").stats.empty());
    const auto stat = decodeJSON<GroupViewNuvlosStat>(R"({"stats":[{"groupId":"NULL","counts":0}]})");
    // One section with the group ID "NULL" and a count of 0 is exactly the default list, so a
    // decoded reply of that form cannot be told apart from the default.
    EXPECT_EQ(stat, GroupViewNuvlosStat{GroupViewNuvlosStat::defaultStats()});
    EXPECT_EQ(hashOf(stat), hashOf(GroupViewNuvlosStat{GroupViewNuvlosStat::defaultStats()}));
    expectRoundTrip<GroupViewNuvlosStat>(R"({"stats":[{"groupId":"o1","counts":4},{"groupId":"NULL","counts":2}]})");
    expectDecodeFailures<GroupViewNuvlosStat>({
        {"missingStats", "{}", keyNotFound, "stats"},
        {"nullStats", R"({"stats":null})", valueNotFound, "stats"},
        {"entryWithoutCounts", R"({"stats":[{"groupId":"x"}]})", keyNotFound, "stats[0].counts"},
    });
}

TEST(GroupViewNuvlosStat, DefaultStatsAreOneSharedValue) {
    const std::vector<GroupViewNuvlosStat::StatValue>* seen[4] = {};
    std::vector<std::thread> readers;
    // Each thread writes to its own array element, so the slots need no lock. The lambda captures
    // the element itself, which outlives the loop iteration.
    for (auto& slot : seen) readers.emplace_back([&slot] { slot = &GroupViewNuvlosStat::defaultStats(); });
    // All threads must be joined before the slots are read; the join also makes their writes
    // visible here.
    for (auto& reader : readers) reader.join();
    // Compares addresses, not contents: a separate but equal list per call or per thread would
    // fail. A slot that was never written is still null and fails too.
    for (const auto* stats : seen) EXPECT_EQ(stats, &GroupViewNuvlosStat::defaultStats());
    ASSERT_EQ(GroupViewNuvlosStat::defaultStats().size(), 1u);
    EXPECT_EQ(GroupViewNuvlosStat::defaultStats()[0].groupID, "NULL");
    EXPECT_EQ(GroupViewNuvlosStat::defaultStats()[0].counts, 0);
}

}  // namespace
