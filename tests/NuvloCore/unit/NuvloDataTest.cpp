/*
 * Checks how a post record is read from and written to JSON: which keys may be absent, what error
 * and path a bad value gives, and what equality and hashing take into account. Two hand-written
 * documents, one with the required keys and one with the optional ones added, feed the tests. The
 * usual pattern is to change one path of the minimal document with edited or without, decode it,
 * and look at the fields, the re-encoded text or the reported failure. The tests share constants
 * and no mutable state, so their order does not matter. The last one reads seed files from the
 * source tree instead.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "NuvloCore/Workspace/AnyStreamable.h"
#include "NuvloCore/Workspace/NuvloData.h"
#include "WorkspaceTestSupport.h"

namespace {

using namespace workspace_test;
using nuvlo::core::FieldDatumValue;
using nuvlo::core::NuvloData;
using nuvlo::core::coding::decodeJSON;
using nuvlo::core::coding::encodeJSON;

// Must stay above the two documents below: they concatenate it during start-up, and objects of one
// source file are initialized from top to bottom.
const std::string kAuthor(kMinimalMember);

// The 18 required keys, in wire order.
const std::string kMinimalPost =
    R"({"nuvloId":"n1","allowGuestMemberComment":true,"allowGuestMemberReact":false,)"
    R"("allowWorkspaceMemberComment":true,"allowWorkspaceMemberReact":true,"authorMemberInfo":)" + kAuthor +
    R"(,"blocks":[{"id":"b1","type":"hr","indent":0}],"commentCounts":0,"createAt":1700000000,"hasStarred":false,"isPinned":false,)"
    R"("isPublic":true,"lastViewInfo":{},"reactionInfo":[],"groupInfo":{},"title":"Capture",)"
    R"("viewedMemberInfo":{"counts":0,"members":[]},"editingMemberInfo":[]})";

// Each optional key sits at its wire position, for example editAt between createAt and editBy,
// because the comparison is on text. The marker referInfo is given as {} since that is the form
// the encoder writes; another value would decode but come back different. createAt has a fraction
// here and none in the minimal post, so both number forms are covered.
const std::string kFullPost =
    R"({"nuvloId":"n1","allowGuestMemberComment":true,"allowGuestMemberReact":false,)"
    R"("allowWorkspaceMemberComment":true,"allowWorkspaceMemberReact":true,"authorAppMemberInfo":)" + kAuthor +
    R"(,"authorMemberInfo":)" + kAuthor +
    R"(,"blocks":[{"id":"b1","type":"hr","indent":0}],"commentInfo":[{"commentId":"c1",)"
    R"("commentAuthor":)" + kAuthor + R"(,"createAt":3,"updateAt":4}],"commentCounts":1,"createAt":1700000000.5,)"
    R"("editAt":1700000100,"editBy":)" + kAuthor +
    R"(,"hasStarred":true,"isPinned":false,"isPublic":true,"lastViewInfo":{"unreadCount":2,"lastViewedAt":10,)"
    R"("lastAckMessageId":"c1","lastAckMessageCreateAt":3},"mentionedMemberInfo":[{"memberId":"m1"}],)"
    R"("reactionInfo":[{"code":"ok","reactionId":"r1","reactionAuthor":)" + kAuthor +
    R"(}],"groupInfo":{"groupId":"g1","ranks":"a0"},"referInfo":{},"title":"Capture","threadId":"t1",)"
    R"("updateAt":1700000200,"userDefinedTitle":"Mine","viewedMemberInfo":{"counts":1,"members":[)" + kAuthor +
    R"(]},"editingMemberInfo":[)" + kAuthor + R"(],"fieldData":{"f1":null,"f2":3,"f3":["a"]}})";

TEST(NuvloData, FullPostRoundTripsInWireOrder) {
    expectRoundTrip<NuvloData>(kFullPost);
    // A decoder and an encoder that mixed up the same two keys would still round trip, so a few
    // members are also checked by value.
    const auto post = decodeJSON<NuvloData>(kFullPost);
    EXPECT_EQ(post.id(), "n1");
    EXPECT_EQ(post.groupInfo.groupID, "g1");
    EXPECT_EQ(post.lastViewInfo.lastACKMessageID, "c1");
    EXPECT_TRUE(post.referInfo);
    EXPECT_EQ(post.commentInfo->at(0).id(), "c1");
}

TEST(NuvloData, MinimalPostHasEveryOptionalAbsent) {
    const auto post = decodeJSON<NuvloData>(kMinimalPost);
    // groupInfo and lastViewInfo are required objects whose own members are optional: {} decodes
    // to an object with nothing set, while leaving out groupInfo itself is a decoding error.
    EXPECT_FALSE(post.groupInfo.groupID || post.groupInfo.ranks);
    EXPECT_EQ(post.lastViewInfo, NuvloData::LastViewData{});
    EXPECT_FALSE(post.authorAppMemberInfo || post.commentInfo || post.editBy || post.mentionedMemberInfo ||
                 post.referInfo || post.threadID || post.updateAt || post.editAt || post.userDefinedTitle ||
                 post.fieldData);
    // Absent optionals are left out of the output, not written as null, so the text returns
    // unchanged.
    EXPECT_EQ(encodeJSON(post), kMinimalPost);
}

TEST(NuvloData, ReferenceMarkerIsAnyNonNullValue) {
    // Only null counts as absent, so even the JSON value false sets the marker.
    for (const char* refer : {R"("x")", "5", R"({"a":1})", "[]", "false"}) {
        const auto post = decodeJSON<NuvloData>(edited(kMinimalPost, {{"referInfo", refer}}));
        EXPECT_TRUE(post.referInfo) << refer;
        // The content that was sent is not kept. For "x" or 5 the output still says
        // "referInfo":{}, so this key does not round trip in general.
        EXPECT_NE(encodeJSON(post).find(R"("referInfo":{})"), std::string::npos) << refer;
    }
    EXPECT_FALSE(decodeJSON<NuvloData>(edited(kMinimalPost, {{"referInfo", "null"}})).referInfo);
}

TEST(NuvloData, KeysOfOtherSpellingAreIgnored) {
    // "threadID" is how the C++ member is spelled, but the wire key is "threadId". Keys match by
    // exact spelling, so the value is dropped without an error and is missing from the output too.
    const auto post =
        decodeJSON<NuvloData>(edited(kMinimalPost, {{"threadID", R"("t1")"}, {"workspaceId", R"("w1")"}}));
    EXPECT_FALSE(post.threadID);
    EXPECT_EQ(encodeJSON(post), kMinimalPost);
}

TEST(NuvloData, FieldDataKeepsNullValues) {
    // A null inside fieldData is a value of its own and keeps its key, unlike a null for an
    // optional key of the post, which means absent. Both f1 and f2 must therefore survive decoding
    // and encoding.
    const auto post = decodeJSON<NuvloData>(edited(kMinimalPost, {{"fieldData", R"({"f1":null,"f2":3})"}}));
    ASSERT_TRUE(post.fieldData);
    EXPECT_TRUE(post.fieldData->at("f1").isNull());
    EXPECT_EQ(post.fieldData->at("f2"), FieldDatumValue{std::int64_t{3}});
    EXPECT_NE(encodeJSON(post).find(R"("fieldData":{"f1":null,"f2":3})"), std::string::npos);
}

TEST(NuvloData, DecodeFailures) {
    // Each row gives a name, the input, the kind of error, the path to the culprit and, in one
    // case, the message. A missing key is keyNotFound, while a null for a required key is
    // valueNotFound. Numbers and strings are not converted into each other: "1" for commentCounts
    // and 1 for threadId are both typeMismatch. Paths carry list indexes, so [{}] as mentions
    // fails at mentionedMemberInfo[0].memberId. An empty viewedMemberInfo lacks both of its keys,
    // and the error names counts, the one read first.
    expectDecodeFailures<NuvloData>({
        {"missingEditingMembers", without(kMinimalPost, {"editingMemberInfo"}), keyNotFound, "editingMemberInfo"},
        {"emptyViewedMembers", edited(kMinimalPost, {{"viewedMemberInfo", "{}"}}), keyNotFound,
         "viewedMemberInfo.counts"},
        {"missingGroupInfo", without(kMinimalPost, {"groupInfo"}), keyNotFound, "groupInfo"},
        {"nullLastViewInfo", edited(kMinimalPost, {{"lastViewInfo", "null"}}), valueNotFound, "lastViewInfo"},
        {"authorWithUnknownRole", edited(kMinimalPost, {{"authorMemberInfo.role", R"("Owner")"}}), dataCorrupted,
         "authorMemberInfo.role"},
        {"blockThatIsNoObject", edited(kMinimalPost, {{"blocks", R"(["text"])"}}), typeMismatch, "blocks[0]"},
        {"badComment", edited(kMinimalPost, {{"commentInfo", R"([{"commentId":"c"}])"}}), keyNotFound,
         "commentInfo[0].commentAuthor"},
        {"badFieldValue", edited(kMinimalPost, {{"fieldData", R"({"f1":true})"}}), typeMismatch, "fieldData.f1",
         "Wrong type for FieldDatumValue"},
        {"optionalOfWrongType", edited(kMinimalPost, {{"threadId", "1"}}), typeMismatch, "threadId"},
        {"countAsString", edited(kMinimalPost, {{"commentCounts", R"("1")"}}), typeMismatch, "commentCounts"},
        {"groupIdOfWrongType", edited(kMinimalPost, {{"groupInfo", R"({"groupId":5})"}}), typeMismatch,
         "groupInfo.groupId"},
        {"mentionWithoutId", edited(kMinimalPost, {{"mentionedMemberInfo", "[{}]"}}), keyNotFound,
         "mentionedMemberInfo[0].memberId"},
        // "authorAppMemberInfo" is read before "authorMemberInfo".
        {"readOrder", edited(kMinimalPost, {{"authorAppMemberInfo", "3"}, {"authorMemberInfo", "null"}}),
         typeMismatch, "authorAppMemberInfo"},
    });
}

TEST(NuvloData, FieldsChangeInPlaceAndTakePartInEquality) {
    const auto post = decodeJSON<NuvloData>(kFullPost);
    auto starred = post;
    starred.hasStarred = !post.hasStarred;
    EXPECT_EQ(starred.id(), post.id());
    EXPECT_NE(starred, post);
    // Equal records must hash alike. Nothing is asserted about the hashes of unequal ones, which
    // may collide.
    EXPECT_EQ(hashOf(post), hashOf(decodeJSON<NuvloData>(kFullPost)));

    auto recounted = post;
    recounted.commentCounts += 1;
    recounted.viewedMemberInfo.members.push_back(post.authorMemberInfo);
    EXPECT_NE(recounted, post);
}

TEST(NuvloData, PagesOfPostsMergeByWholeRecord) {
    const auto post = decodeJSON<NuvloData>(kMinimalPost);
    auto starred = post;
    starred.hasStarred = true;
    const nuvlo::core::AnyStreamable<NuvloData> page{{post}, std::nullopt};
    // The incoming page repeats post and adds starred, which has the same ID n1 but another
    // hasStarred. Of the three records the exact repeat is dropped and two remain, so a changed
    // copy of a post does not replace the older one here.
    const auto merged = page.appending({{post, starred}, std::nullopt}, false);
    EXPECT_EQ(merged.items, (std::vector<NuvloData>{post, starred}));
}

TEST(NuvloData, LocalPropertiesUseTheLocalSentKey) {
    expectRoundTrip<NuvloData::LocalProperties>(R"({"localSent":true})");
    expectDecodeFailure<NuvloData::LocalProperties>({"missing", "{}", keyNotFound, "localSent"});
}

}  // namespace

namespace {

// A file that cannot be opened gives an empty string and no error at this point, so a misplaced
// seed shows up later, when the decoder is handed empty text.
std::string readSeed(const char* name) {
    std::ifstream file(std::string(NUVLO_SOURCE_DIR) + "/fuzz/corpus/NuvloDataDecodeFuzz/" + name);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The fuzzer starts from these; they must keep reaching deep into the decoder.
TEST(NuvloData, FuzzSeedsStayMeaningful) {
    EXPECT_NO_THROW(decodeJSON<NuvloData>(readSeed("minimal.json")));
    const auto full = decodeJSON<NuvloData>(readSeed("full.json"));
    // The check on commentInfo comes first because the next operand dereferences it. An empty
    // comment list would make at(0) throw, which also fails the test.
    EXPECT_TRUE(full.commentInfo && full.commentInfo->at(0).quoteCommentInfo && full.fieldData && full.referInfo);
    EXPECT_THROW(decodeJSON<NuvloData>(readSeed("badFieldValue.json")), DecodingError);
}

}  // namespace
