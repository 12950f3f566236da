/*
 * Pins down the JSON form, equality and hashing of member and reaction records. Most tests start
 * from a complete sample text, change or remove keys in it with edited and without, and decode the
 * result, so each case differs from a good record only in the keys it names. Encoding is compared
 * as exact text, which makes key order and the absence of unset optionals part of the contract.
 * Identity is checked apart from equality, because two records may share an ID and still differ.
 */
#include <gtest/gtest.h>

#include "NuvloCore/Workspace/MemberData.h"
#include "NuvloCore/Workspace/ReactionData.h"
#include "WorkspaceTestSupport.h"

namespace {

using namespace workspace_test;
using nuvlo::core::MemberData;
using nuvlo::core::ReactionData;
using nuvlo::core::coding::decodeJSON;
using nuvlo::core::coding::encodeJSON;

// Comparing the whole text shows that absent optionals leave no trace, not even a null. The
// combined condition fails as soon as one of the six is present.
TEST(MemberData, MinimalMemberHasEveryOptionalAbsentAndWritesFiveKeys) {
    const auto member = decodeJSON<MemberData>(kMinimalMember);
    EXPECT_EQ(member.id(), "m1");
    EXPECT_EQ(member.role, MemberData::Role::poster);
    EXPECT_FALSE(member.memberSpace || member.email || member.lastNtfReadAt || member.receiverID ||
                 member.updateAt || member.createAt);
    EXPECT_EQ(encodeJSON(member), kMinimalMember);
}

TEST(MemberData, FullMemberRoundTripsInWireOrder) {
    expectRoundTrip<MemberData>(kFullMember);
    const auto member = decodeJSON<MemberData>(kFullMember);
    // Both levels are optional, so both are asserted before the test reaches through them; the
    // left operand guards the right one.
    ASSERT_TRUE(member.memberSpace && member.memberSpace->stickers);
    EXPECT_EQ(member.memberSpace->stickers->at(0).desc, "star");
    EXPECT_EQ(member.receiverID, 12.5);
    EXPECT_EQ(member.updateAt->secondsSince1970(), 1700000100.5);
}

TEST(MemberData, EnumerationsUseTheirExactWireTexts) {
    using Role = MemberData::Role;
    // The texts are matched letter for letter and need not resemble the C++ names: Role::aasistant
    // stands for "Assistant" on the wire. Encoding the decoded member again checks the other
    // direction of the same table.
    for (const auto& [role, text] : {std::pair{Role::poster, "Poster"}, std::pair{Role::anonymous, "Anonymous"},
                                     std::pair{Role::guest, "Guest"}, std::pair{Role::admin, "Admin"},
                                     std::pair{Role::aasistant, "Assistant"}}) {
        // edited takes raw JSON as the new value, so a text has to bring its own quotes.
        const std::string json = edited(kMinimalMember, {{"role", '"' + std::string(text) + '"'}});
        EXPECT_EQ(decodeJSON<MemberData>(json).role, role) << text;
        EXPECT_EQ(encodeJSON(decodeJSON<MemberData>(json)), json);
    }
    EXPECT_EQ(decodeJSON<MemberData>(edited(kMinimalMember, {{"status", R"("Removed")"}})).status,
              MemberData::Status::removed);
}

TEST(MemberData, AcceptsNumberReceiverIDsAndNullOptionals) {
    // The ID is a floating-point number: both 12 and 12.5 are accepted, while the quoted "12" is
    // refused in the failure cases below.
    EXPECT_EQ(decodeJSON<MemberData>(edited(kMinimalMember, {{"receiverId", "12"}})).receiverID, 12.0);
    EXPECT_EQ(decodeJSON<MemberData>(edited(kMinimalMember, {{"receiverId", "12.5"}})).receiverID, 12.5);
    // An explicit null counts as absent for dates, nested records and texts alike.
    const auto member = decodeJSON<MemberData>(
        edited(kMinimalMember, {{"lastNtfReadAt", "null"}, {"memberSpace", "null"}, {"email", "null"}}));
    EXPECT_FALSE(member.lastNtfReadAt || member.memberSpace || member.email);
}

TEST(MemberData, DecodeFailures) {
    // Cases that change something inside memberSpace start from the full member, because the
    // minimal one has no memberSpace to edit.
    const std::string full(kFullMember);
    // Each entry gives a name, the JSON, the expected error kind and the path to the offending
    // value. Paths descend through records and lists, as in "memberSpace.stickers[0].desc". A null
    // or missing required key, a wrong JSON type and an unacceptable value of the right type each
    // have their own kind: 3.5 for lastNtfReadAt is a number, so it is dataCorrupted and not
    // typeMismatch.
    expectDecodeFailures<MemberData>({
        {"missingMemberId", without(kMinimalMember, {"memberId"}), keyNotFound, "memberId"},
        {"nullName", edited(kMinimalMember, {{"name", "null"}}), valueNotFound, "name"},
        {"missingAvatar", without(kMinimalMember, {"avatarUrl"}), keyNotFound, "avatarUrl"},
        {"lowerCaseRole", edited(kMinimalMember, {{"role", R"("assistant")"}}), dataCorrupted, "role"},
        {"unknownRole", edited(kMinimalMember, {{"role", R"("Owner")"}}), dataCorrupted, "role"},
        {"lowerCaseStatus", edited(kMinimalMember, {{"status", R"("removed")"}}), dataCorrupted, "status"},
        {"receiverIdAsString", edited(kMinimalMember, {{"receiverId", R"("12")"}}), typeMismatch, "receiverId"},
        {"fractionalLastNtfReadAt", edited(kMinimalMember, {{"lastNtfReadAt", "3.5"}}), dataCorrupted,
         "lastNtfReadAt"},
        {"emailOfWrongType", edited(kMinimalMember, {{"email", "7"}}), typeMismatch, "email"},
        {"stickerWithoutDesc", edited(full, {{"memberSpace.stickers", R"([{"url":"u"}])"}}), keyNotFound,
         "memberSpace.stickers[0].desc"},
        {"spacePositionOfWrongType", edited(full, {{"memberSpace.position", R"("2")"}}), typeMismatch,
         "memberSpace.position"},
        {"dateAsString", edited(kMinimalMember, {{"createAt", R"("2024")"}}), typeMismatch, "createAt"},
        // "role" is read before "memberId", so its error wins.
        {"firstFailingKeyWins", without(edited(kMinimalMember, {{"role", R"("Owner")"}}), {"memberId"}),
         dataCorrupted, "role"},
        {"notAnObject", R"(["m1"])", typeMismatch, ""},
    });
}

// An empty object is not the same as an absent one. It decodes to a memberSpace that is present
// with nothing set, makes the member unequal to one without it, and is written back as {}.
TEST(MemberData, EmptyMemberSpaceIsPresent) {
    const auto withSpace = decodeJSON<MemberData>(edited(kMinimalMember, {{"memberSpace", "{}"}}));
    ASSERT_TRUE(withSpace.memberSpace);
    EXPECT_EQ(*withSpace.memberSpace, MemberData::MemberSpace{});
    EXPECT_NE(withSpace, decodeJSON<MemberData>(kMinimalMember));
    EXPECT_EQ(encodeJSON(withSpace),
              edited(kMinimalMember, {{"memberSpace", "{}"}}));
}

TEST(MemberData, EqualityAndHashCoverEveryFieldWhileIdentityIsTheMemberID) {
    const auto member = decodeJSON<MemberData>(kFullMember);
    const auto again = decodeJSON<MemberData>(kFullMember);
    EXPECT_EQ(member, again);
    EXPECT_EQ(hashOf(member), hashOf(again));

    // Only the update time changes, which makes the members unequal while the ID stays the same.
    // Comparing IDs alone would therefore miss an update.
    const auto newer = decodeJSON<MemberData>(edited(kFullMember, {{"updateAt", "1700000200"}}));
    EXPECT_NE(member, newer);
    EXPECT_EQ(member.id(), newer.id());
    // The change sits two levels down, so equality has to reach into the nested record and its
    // list.
    EXPECT_NE(member, decodeJSON<MemberData>(edited(kFullMember, {{"memberSpace.stickers", "[]"}})));

    // Zero and negative zero are equal numbers, so they hash alike.
    const auto zero = decodeJSON<MemberData>(edited(kMinimalMember, {{"receiverId", "0"}}));
    // The two values differ in their sign bit although == holds, so a hash taken over the raw bits
    // would tell them apart and break lookups in hashed containers.
    const auto negativeZero = decodeJSON<MemberData>(edited(kMinimalMember, {{"receiverId", "-0.0"}}));
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(hashOf(zero), hashOf(negativeZero));
}

TEST(MemberData, UnknownKeysAreIgnoredAndNotWritten) {
    // The record has no place to keep an unknown key, so reading and writing again drops
    // "nickname" for good.
    const auto member = decodeJSON<MemberData>(edited(kMinimalMember, {{"nickname", R"("A")"}}));
    EXPECT_EQ(encodeJSON(member), kMinimalMember);
}

// Reactions.

constexpr std::string_view kReaction =
    R"({"code":"thumbsup","createAt":100,"updateAt":200,"reactionId":"r1","reactionAuthor":)"
    R"({"name":"Ada","role":"Poster","status":"Normal","avatarUrl":"https://a.example/ada.png","memberId":"m1"}})";

TEST(ReactionData, RoundTripsAndOmitsAbsentDates) {
    expectRoundTrip<ReactionData>(kReaction);
    // Both dates are removed together, and the output must match the shortened text exactly; a
    // null date is then shown to read as absent too.
    const auto undated = decodeJSON<ReactionData>(without(kReaction, {"createAt", "updateAt"}));
    EXPECT_FALSE(undated.createAt || undated.updateAt);
    EXPECT_EQ(encodeJSON(undated), without(kReaction, {"createAt", "updateAt"}));
    EXPECT_FALSE(decodeJSON<ReactionData>(edited(kReaction, {{"createAt", "null"}})).createAt);
}

TEST(ReactionData, DecodeFailures) {
    // Keys are matched with their exact case: "reactionID" does not satisfy "reactionId", so the
    // record counts as lacking its ID. An error inside the author is reported with the full path
    // from the reaction, such as "reactionAuthor.role".
    expectDecodeFailures<ReactionData>({
        {"idUnderOtherSpelling", edited(without(kReaction, {"reactionId"}), {{"reactionID", R"("r1")"}}), keyNotFound,
         "reactionId"},
        {"missingCode", without(kReaction, {"code"}), keyNotFound, "code"},
        {"nullAuthor", edited(kReaction, {{"reactionAuthor", "null"}}), valueNotFound, "reactionAuthor"},
        {"numberId", edited(kReaction, {{"reactionId", "5"}}), typeMismatch, "reactionId"},
        {"dateOfWrongType", edited(kReaction, {{"updateAt", "true"}}), typeMismatch, "updateAt"},
        {"authorWithUnknownRole", edited(kReaction, {{"reactionAuthor.role", R"("Owner")"}}), dataCorrupted,
         "reactionAuthor.role"},
        // "code" comes first in the read order.
        {"firstFailingKeyWins", without(kReaction, {"code", "reactionId"}), keyNotFound, "code"},
    });
}

TEST(ReactionData, EqualityComparesAllFieldsAndIdentityIsTheReactionID) {
    const auto reaction = decodeJSON<ReactionData>(kReaction);
    // A different code leaves the ID alone but breaks equality, and so does a missing date.
    const auto otherCode = decodeJSON<ReactionData>(edited(kReaction, {{"code", R"("heart")"}}));
    const auto undated = decodeJSON<ReactionData>(without(kReaction, {"createAt"}));
    EXPECT_EQ(reaction.id(), otherCode.id());
    EXPECT_NE(reaction, otherCode);
    EXPECT_NE(reaction, undated);
    // The values are given in the record's own order, ID first, whereas the JSON text begins with
    // the code. A reaction built this way must equal the decoded one and hash alike.
    const ReactionData built{reaction.reactionID, reaction.code, reaction.createAt, reaction.updateAt,
                             reaction.reactionAuthor};
    EXPECT_EQ(built, reaction);
    EXPECT_EQ(hashOf(built), hashOf(reaction));
}

}  // namespace
