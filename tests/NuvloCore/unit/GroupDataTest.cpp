/*
 * Checks the JSON form of a group with its nested space, views, fields and read state, and of the
 * two envelopes that carry groups. One complete sample text is the base; variants edit or remove
 * keys by dotted path, and errors are expected to report the same kind of path. The envelope tests
 * embed that sample in larger texts, so a change to it affects them as well.
 */
#include <gtest/gtest.h>

#include "NuvloCore/Workspace/GroupData.h"
#include "WorkspaceTestSupport.h"

namespace {

using namespace workspace_test;
using nuvlo::core::GroupData;
using nuvlo::core::WorkspaceGroupsData;
using nuvlo::core::WorkspaceMemoryGroupsData;
using nuvlo::core::coding::decodeJSON;
using nuvlo::core::coding::encodeJSON;

// The optional parts removed further down are all filled in here, and the keys follow the
// encoder's order because output is compared as text.
constexpr std::string_view kGroup =
    R"({"groupId":"g1","ownerId":"o1","name":"Inbox","isWorkspacePublic":true,)"
    R"("channelSpace":{"bgUrl":"bg.png","bioDescription":"all captures","position":2},)"
    R"("viewInfo":[{"viewId":"v1","name":"Feed","type":"feed","fieldSettings":[],"openPageMode":0,"isDefault":true}],)"
    R"("fieldInfo":[{"fieldId":"f1","name":"Title","display":true,"type":"title","required":true}],)"
    R"("icon":"inbox","lastViewInfo":{"unreadCount":3,"lastAckNuvloId":123456,"lastAckNuvloCreateAt":1700000000,)"
    R"("createAt":100,"updateAt":200},"isGeneral":false,"belongTo":"team","channelType":"post"})";

TEST(GroupData, RoundTripsInWireOrder) {
    expectRoundTrip<GroupData>(kGroup);
    const auto group = decodeJSON<GroupData>(kGroup);
    EXPECT_EQ(group.id(), "g1");
    // Comparing an optional with a plain number also fails when the optional is empty, so this
    // checks presence too.
    EXPECT_EQ(group.lastViewInfo.lastACKNuvloID, 123456.0);
    EXPECT_EQ(group.channelType, GroupData::ChannelType::post);
    EXPECT_EQ(decodeJSON<GroupData>(edited(kGroup, {{"channelType", R"("database")"}})).channelType,
              GroupData::ChannelType::database);
}

// The two lists are emptied rather than removed because their keys are required; an empty list is
// written as []. The removed keys are optional and stay out of the output.
TEST(GroupData, OptionalPartsAreAbsentAndNotWritten) {
    const std::string bare =
        without(edited(kGroup, {{"viewInfo", "[]"}, {"fieldInfo", "[]"}}),
                {"channelSpace", "lastViewInfo.lastAckNuvloId", "lastViewInfo.createAt",
                 "lastViewInfo.updateAt"});
    const auto group = decodeJSON<GroupData>(bare);
    EXPECT_FALSE(group.channelSpace || group.lastViewInfo.lastACKNuvloID || group.lastViewInfo.createAt);
    EXPECT_TRUE(group.viewInfo.empty() && group.fieldInfo.empty());
    EXPECT_EQ(encodeJSON(group), bare);
    EXPECT_FALSE(decodeJSON<GroupData>(edited(kGroup, {{"channelSpace", "null"}})).channelSpace);
    EXPECT_FALSE(decodeJSON<GroupData>(edited(kGroup, {{"lastViewInfo.lastAckNuvloId", "null"}}))
                     .lastViewInfo.lastACKNuvloID);
    // Dropping an optional key inside the space leaves the space itself present, so it can be
    // dereferenced here.
    EXPECT_FALSE(decodeJSON<GroupData>(without(kGroup, {"channelSpace.bioDescription"}))
                     .channelSpace->bioDescription);
}

// An optional object must still be complete once it appears: channelSpace may be missing, but not
// its position. Inside lastViewInfo, lastAckNuvloCreateAt is required although createAt and
// updateAt are not. Errors within lists carry the element's index, as in viewInfo[0].name.
TEST(GroupData, DecodeFailures) {
    expectDecodeFailures<GroupData>({
        {"missingFieldInfo", without(kGroup, {"fieldInfo"}), keyNotFound, "fieldInfo"},
        {"spaceWithoutPosition", without(kGroup, {"channelSpace.position"}), keyNotFound, "channelSpace.position"},
        {"lastAckNuvloIdAsString", edited(kGroup, {{"lastViewInfo.lastAckNuvloId", R"("123456")"}}), typeMismatch,
         "lastViewInfo.lastAckNuvloId"},
        {"missingLastAckCreateAt", without(kGroup, {"lastViewInfo.lastAckNuvloCreateAt"}), keyNotFound,
         "lastViewInfo.lastAckNuvloCreateAt"},
        {"capitalisedChannelType", edited(kGroup, {{"channelType", R"("Post")"}}), dataCorrupted, "channelType"},
        {"badView", edited(kGroup, {{"viewInfo", R"([{"viewId":"v"}])"}}), keyNotFound, "viewInfo[0].name"},
        {"badField", edited(kGroup, {{"fieldInfo", R"([{"fieldId":"f","name":"n","display":true,"type":"x"}])"}}),
         dataCorrupted, "fieldInfo[0].type"},
        {"nullBelongTo", edited(kGroup, {{"belongTo", "null"}}), valueNotFound, "belongTo"},
        // "viewInfo" is read before "fieldInfo".
        {"readOrder", without(edited(kGroup, {{"viewInfo", "{}"}}), {"fieldInfo"}), typeMismatch, "viewInfo"},
    });
}

// Changing unreadCount from 3 to 0 alters equality and hash but not the id. Code that wants to
// recognise the same group across read states has to compare ids.
TEST(GroupData, ReadStateTakesPartInEquality) {
    const auto group = decodeJSON<GroupData>(kGroup);
    auto read = group;
    read.lastViewInfo.unreadCount = 0;
    EXPECT_NE(group, read);
    EXPECT_EQ(group.id(), read.id());
    EXPECT_EQ(hashOf(group), hashOf(decodeJSON<GroupData>(kGroup)));
    EXPECT_NE(hashOf(group), hashOf(read));
}

TEST(WorkspaceGroups, EnvelopesDecodeTheirGroups) {
    // A std::string copy, because + does not join a string literal with a string_view.
    const std::string group(kGroup);
    const auto groups = decodeJSON<WorkspaceGroupsData>(R"({"team":[)" + group + R"(],"personal":[]})");
    ASSERT_EQ(groups.team.size(), 1u);
    EXPECT_TRUE(groups.personal.empty());
    EXPECT_TRUE(decodeJSON<WorkspaceGroupsData>(R"({"team":[],"personal":[]})").team.empty());
    // This envelope holds one group under each key, where WorkspaceGroupsData holds lists.
    expectRoundTrip<WorkspaceMemoryGroupsData>(R"({"team":)" + group + R"(,"personal":)" + group + "}");

    expectDecodeFailure<WorkspaceMemoryGroupsData>(
        {"missingPersonal", R"({"team":)" + group + "}", keyNotFound, "personal"});
    // One bad element fails the whole envelope instead of being skipped. The index counts from
    // zero, so team[1] is the second group, which lacks its required icon.
    expectDecodeFailure<WorkspaceGroupsData>(
        {"oneBadGroup", R"({"team":[)" + group + "," + without(kGroup, {"icon"}) + R"(],"personal":[]})",
         keyNotFound, "team[1].icon"});
}

}  // namespace
