#include <gtest/gtest.h>

#include <functional>

#include "NuvloCore/Workspace/WorkspaceData.h"
#include "NuvloCore/Workspace/WorkspaceInvitationData.h"
#include "WorkspaceTestSupport.h"

namespace {

using namespace workspace_test;
using nuvlo::core::AnyDictionaryValue;
using nuvlo::runtime::Date;
using nuvlo::core::MemberData;
using nuvlo::core::WorkspaceData;
using nuvlo::core::WorkspaceInvitationData;
using nuvlo::core::coding::decodeJSON;
using nuvlo::core::coding::encodeJSON;

const std::string kWorkspace =
    R"({"workspaceId":"w1","ownerId":"o1","name":"Studio","memberNum":3,"removedMemberNum":1,"logo":"logo.png",)"
    R"("domain":"studio","userId":"u1","createAt":1600000000,"updateAt":1700000000,"userMemberInfo":)" +
    std::string(kMinimalMember) + R"(,"hasUnread":false})";

TEST(WorkspaceData, RoundTripsAndOmitsAbsentOptionals) {
    expectRoundTrip<WorkspaceData>(kWorkspace);
    const std::string sparse = without(kWorkspace, {"memberNum", "removedMemberNum", "hasUnread"});
    const auto workspace = decodeJSON<WorkspaceData>(sparse);
    EXPECT_FALSE(workspace.memberNum || workspace.removedMemberNum || workspace.hasUnread);
    EXPECT_EQ(encodeJSON(workspace), sparse);
    EXPECT_EQ(workspace.id(), "w1");
    EXPECT_EQ(workspace.userMemberInfo.memberID, "m1");
}

TEST(WorkspaceData, DecodeFailures) {
    expectDecodeFailures<WorkspaceData>({
        {"missingUserMemberInfo", without(kWorkspace, {"userMemberInfo"}), keyNotFound, "userMemberInfo"},
        {"nullLogo", edited(kWorkspace, {{"logo", "null"}}), valueNotFound, "logo"},
        {"memberNumAsString", edited(kWorkspace, {{"memberNum", R"("3")"}}), typeMismatch, "memberNum"},
        {"badUserMember", edited(kWorkspace, {{"userMemberInfo.status", R"("Gone")"}}), dataCorrupted,
         "userMemberInfo.status"},
        {"hasUnreadAsNumber", edited(kWorkspace, {{"hasUnread", "1"}}), typeMismatch, "hasUnread"},
        {"firstFailingKeyWins", without(kWorkspace, {"name", "createAt"}), keyNotFound, "name"},
    });
}

TEST(WorkspaceData, EqualityCoversTheUserMemberRecord) {
    const auto workspace = decodeJSON<WorkspaceData>(kWorkspace);
    const auto renamedMember = decodeJSON<WorkspaceData>(edited(kWorkspace, {{"userMemberInfo.name", R"("Bo")"}}));
    EXPECT_NE(workspace, renamedMember);
    EXPECT_EQ(workspace.id(), renamedMember.id());
    EXPECT_EQ(hashOf(workspace), hashOf(decodeJSON<WorkspaceData>(kWorkspace)));
}

struct PatchCase {
    const char* name;
    std::string changes;  // JSON of the change map, decoded as the websocket event's map is
    std::function<void(WorkspaceData&)> expectedEffect;
};

TEST(WorkspaceData, PatchAppliesOnlyRecognisedKeysOfTheRightKind) {
    const auto replacedMember = edited(kMinimalMember, {{"name", R"("Bo")"}, {"createAt", "86400"}});
    const PatchCase cases[] = {
        {"empty", "{}", [](WorkspaceData&) {}},
        {"name", R"({"name":"Team"})", [](WorkspaceData& w) { w.name = "Team"; }},
        {"nameOfWrongKind", R"({"name":5})", [](WorkspaceData&) {}},
        {"everyTextField", R"({"workspaceId":"w2","ownerId":"o2","logo":"l","domain":"d","userId":"u2"})",
         [](WorkspaceData& w) {
             w.workspaceID = "w2";
             w.ownerID = "o2";
             w.logo = "l";
             w.domain = "d";
             w.userID = "u2";
         }},
        {"nullLeavesPresentCount", R"({"memberNum":null})", [](WorkspaceData&) {}},
        {"count", R"({"memberNum":12,"removedMemberNum":0})",
         [](WorkspaceData& w) {
             w.memberNum = 12;
             w.removedMemberNum = 0;
         }},
        {"fractionalCount", R"({"memberNum":12.5})", [](WorkspaceData&) {}},
        {"fractionalDate", R"({"updateAt":1700000500.5})",
         [](WorkspaceData& w) { w.updateAt = Date::fromSecondsSince1970(1700000500.5); }},
        // Whole seconds arrive as integers and count as dates too.
        {"wholeSecondDate", R"({"createAt":1600000500})",
         [](WorkspaceData& w) { w.createAt = Date::fromSecondsSince1970(1600000500); }},
        {"dateOfWrongKind", R"({"updateAt":"yesterday"})", [](WorkspaceData&) {}},
        {"hasUnread", R"({"hasUnread":true})", [](WorkspaceData& w) { w.hasUnread = true; }},
        {"hasUnreadOfWrongKind", R"({"hasUnread":1})", [](WorkspaceData&) {}},
        {"userMember", R"({"userMemberInfo":)" + replacedMember + "}",
         [](WorkspaceData& w) {
             w.userMemberInfo.name = "Bo";
             w.userMemberInfo.createAt = Date::fromSecondsSince1970(86400);
         }},
        {"userMemberThatDoesNotDecode",
         R"({"userMemberInfo":)" + without(replacedMember, {"memberId"}) + R"(,"name":"Team"})",
         [](WorkspaceData& w) { w.name = "Team"; }},
        {"userMemberOfWrongKind", R"({"userMemberInfo":{}})", [](WorkspaceData&) {}},
        {"unknownKeys", R"({"color":"red","workspaceID":"w9"})", [](WorkspaceData&) {}},
    };
    for (const auto& patch : cases) {
        SCOPED_TRACE(patch.name);
        auto workspace = decodeJSON<WorkspaceData>(kWorkspace);
        auto expected = workspace;
        patch.expectedEffect(expected);
        workspace.patch(decodeJSON<AnyDictionaryValue::Dictinoary>(patch.changes));
        EXPECT_EQ(workspace, expected);
    }
}

TEST(WorkspaceData, PatchNeverMakesAFieldAbsentAndCanMakeOnePresent) {
    auto workspace = decodeJSON<WorkspaceData>(without(kWorkspace, {"memberNum"}));
    workspace.patch(decodeJSON<AnyDictionaryValue::Dictinoary>(R"({"memberNum":null,"hasUnread":null})"));
    EXPECT_FALSE(workspace.memberNum);
    EXPECT_EQ(workspace.hasUnread, false);
    workspace.patch(decodeJSON<AnyDictionaryValue::Dictinoary>(R"({"memberNum":12})"));
    EXPECT_EQ(workspace.memberNum, 12);
}

TEST(WorkspaceData, EnumerationsDecodeStrictly) {
    using Domain = WorkspaceData::Domain;
    using HasEmbedding = WorkspaceData::HasEmbedding;
    EXPECT_EQ(decodeJSON<HasEmbedding>(R"("Inprogress")"), HasEmbedding::inprogress);
    EXPECT_EQ(decodeJSON<HasEmbedding>(R"("Not")"), HasEmbedding::not_);
    EXPECT_EQ(encodeJSON(HasEmbedding::embedded), R"("Embedded")");
    expectDecodeFailure<HasEmbedding>({"otherCase", R"("InProgress")", dataCorrupted, ""});
    EXPECT_EQ(decodeJSON<Domain>(R"("")"), Domain::empty);
    const std::string testDomain(nuvlo::core::testWorkspaceDomainHost());
    EXPECT_FALSE(testDomain.empty());
    EXPECT_EQ(testDomain.find(':'), std::string::npos) << testDomain;
    EXPECT_EQ(decodeJSON<Domain>(encodeJSON(testDomain)), Domain::testWorkspaceDomain);
    EXPECT_EQ(encodeJSON(Domain::testWorkspaceDomain), encodeJSON(testDomain));
    expectDecodeFailure<Domain>({"unknownDomain", R"("elsewhere.invalid")", dataCorrupted, ""});
}

// Invitations.

constexpr std::string_view kInvitation =
    R"({"workspaceInvitationId":"i1","role":"Guest","expireAt":1700000000,"allowedEmailDomains":["example.com"],)"
    R"("needConfirm":true,"allowedEmails":["a@example.com"],"enable":true})";

TEST(WorkspaceInvitationData, RoundTripsAndReadsNullRoleAsAbsent) {
    expectRoundTrip<WorkspaceInvitationData>(kInvitation);
    const auto invitation = decodeJSON<WorkspaceInvitationData>(edited(kInvitation, {{"role", "null"}}));
    EXPECT_FALSE(invitation.role);
    EXPECT_EQ(encodeJSON(invitation), without(kInvitation, {"role"}));
    EXPECT_TRUE(decodeJSON<WorkspaceInvitationData>(edited(kInvitation, {{"allowedEmails", "[]"}})).allowedEmails.empty());
}

TEST(WorkspaceInvitationData, DecodeFailures) {
    expectDecodeFailures<WorkspaceInvitationData>({
        {"missingAllowedEmails", without(kInvitation, {"allowedEmails"}), keyNotFound, "allowedEmails"},
        {"unknownRole", edited(kInvitation, {{"role", R"("Owner")"}}), dataCorrupted, "role"},
        {"fractionalExpiry", edited(kInvitation, {{"expireAt", "1.5"}}), dataCorrupted, "expireAt"},
        {"nullEnable", edited(kInvitation, {{"enable", "null"}}), valueNotFound, "enable"},
        {"domainOfWrongType", edited(kInvitation, {{"allowedEmailDomains", R"([1])"}}), typeMismatch,
         "allowedEmailDomains[0]"},
    });
}

TEST(WorkspaceInvitationData, EqualityComparesEveryField) {
    const auto invitation = decodeJSON<WorkspaceInvitationData>(kInvitation);
    EXPECT_EQ(invitation, decodeJSON<WorkspaceInvitationData>(kInvitation));
    EXPECT_NE(invitation, decodeJSON<WorkspaceInvitationData>(without(kInvitation, {"role"})));
    EXPECT_NE(invitation, decodeJSON<WorkspaceInvitationData>(
                              edited(kInvitation, {{"allowedEmails", R"(["a@example.com","b@example.com"])"}})));
    EXPECT_EQ(hashOf(invitation), hashOf(decodeJSON<WorkspaceInvitationData>(kInvitation)));
}

}  // namespace
