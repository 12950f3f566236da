/*
 * Checks the JSON form of the web API's payload, query and response types in both directions.
 * encodeJSON results are compared as whole strings, so key spelling, key order and left-out
 * optionals all count, while decodeJSON is checked by single fields or by the kind of error it
 * throws. expectFailure carries the failing cases and, for a missing key, also checks which key
 * ends the error's coding path. The form tests add multipartBody, which turns a JSON object into a
 * form body and is compared byte for byte. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <boost/json/object.hpp>

#include <string>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloStore/WebAPI/NuvloWebAPI.h"

namespace {

using namespace nuvlo::core::coding;
using API = nuvlo::store::NuvloWebAPI;

// Decoding `json` as T fails with `kind`, and for a missing key names it.
template <class T>
void expectFailure(const std::string& json, DecodingErrorKind kind, const std::string& key = {}) {
    // Only DecodingError is caught, so an exception of another type leaves the helper and
    // GoogleTest fails the calling test.
    try {
        decodeJSON<T>(json);
        // Reached only when decoding succeeded. ADD_FAILURE records the failure without returning,
        // so the calling test goes on to its next case.
        ADD_FAILURE() << "decoded: " << json;
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), kind) << json << ": " << error.what();
        if (!key.empty()) {
            // Guards the back() call below, which is undefined on an empty path. ASSERT returns
            // from this helper alone, not from the test that called it.
            ASSERT_FALSE(error.codingPath().empty()) << json;
            EXPECT_EQ(error.codingPath().back().text(), key) << json;
        }
    }
}

TEST(WorkspacePayloads, Coding) {
    using Type = API::CreateWorkspacePayload::WorkspaceType;
    // The brace values go by position, so reordering the struct's fields would shift them. An
    // empty logo is still written, as an empty string.
    EXPECT_EQ(encodeJSON(API::CreateWorkspacePayload{"N", "u", "U", Type::personal, ""}),
              R"({"name":"N","userId":"u","userName":"U","workspaceType":"personal","logo":""})");
    // Enum values are matched by case: "Team" is a string, so its type is right, but it is no
    // known value and gives dataCorrupted, not typeMismatch.
    expectFailure<Type>(R"("Team")", DecodingErrorKind::dataCorrupted);
    EXPECT_EQ(decodeJSON<Type>(R"("team")"), Type::team);

    // The enumerator's spelling does not reach the JSON: Role::aasistant is written as
    // "Assistant". Empty lists are written as [].
    EXPECT_EQ(encodeJSON(API::CreateWorkspaceInvitationPayload{"w", "m", nuvlo::core::MemberData::Role::aasistant, {}, {}, false}),
              R"({"workspaceId":"w","memberId":"m","role":"Assistant","allowedEmailDomains":[],"allowedEmails":[],)"
              R"("needConfirm":false})");
    expectFailure<API::CreateWorkspaceInvitationPayload>(
        R"({"workspaceId":"w","memberId":"m","role":"Owner","allowedEmailDomains":[],"allowedEmails":[],"needConfirm":false})",
        DecodingErrorKind::dataCorrupted);

    EXPECT_EQ(encodeJSON(API::MemberOnlyPayload{"m"}), R"({"memberId":"m"})");
    expectFailure<API::MemberOnlyPayload>("{}", DecodingErrorKind::keyNotFound, "memberId");
    // Keys are matched by case too, so "memberID" does not stand in for "memberId" and the error
    // names the key that was wanted.
    expectFailure<API::MemberOnlyPayload>(R"({"memberID":"m"})", DecodingErrorKind::keyNotFound, "memberId");
    // A key that is present with the wrong JSON type gives typeMismatch, which keeps it apart from
    // a missing key.
    expectFailure<API::SendEmailPayload>(R"({"url":"u","memberId":"m","sendTo":"a@b"})",
                                         DecodingErrorKind::typeMismatch);
    // The unknown key "extra" is ignored, so a sender may add keys without breaking this decoder.
    EXPECT_EQ(decodeJSON<API::UpdateWorkspacePayload>(
                  R"({"name":"n","logo":"l","memberId":"m","allowedEmailDomains":["x"],"extra":1})")
                  .allowedEmailDomains,
              std::vector<std::string>{"x"});
}

TEST(GroupPayloads, Coding) {
    // An unset optional drops its key instead of writing null, so a payload with nothing set
    // becomes an empty object.
    EXPECT_EQ(encodeJSON(API::UpdateGroupPayload{}), "{}");
    EXPECT_EQ(encodeJSON(API::UpdateGroupPayload{"n", std::nullopt, true, "m"}),
              R"({"name":"n","isPublic":true,"memberId":"m"})");
    // An explicit null reads as an unset optional, and the other keys may be absent altogether
    // without an error.
    EXPECT_FALSE(decodeJSON<API::UpdateGroupPayload>(R"({"name":null})").name);
    expectFailure<API::CreateGroupPayload>(R"({"name":"n","memberIds":[],"isWorkspacePublic":true,"ownerId":"o"})",
                                           DecodingErrorKind::keyNotFound, "channelType");
    expectFailure<API::CreateGroupPayload>(
        R"({"name":"n","memberIds":[],"isWorkspacePublic":true,"ownerId":"o","channelType":"Post"})",
        DecodingErrorKind::dataCorrupted);
    EXPECT_EQ(encodeJSON(API::AckGroupPayload{"m"}), R"({"memberId":"m"})");
}

TEST(PostPayloads, Coding) {
    // Empty lists keep their keys here, unlike unset optionals, and decoding asks for the same:
    // leaving out "medias" is an error, not an empty list.
    EXPECT_EQ(encodeJSON(API::CreatePostPayload{"m", {}, {}, {}, {}, {}}),
              R"({"authorMemberId":"m","blocks":[],"mentionedMemberIds":[],"referNuvloIds":[],"medias":[],"files":[]})");
    expectFailure<API::CreatePostPayload>(
        R"({"authorMemberId":"m","blocks":[],"mentionedMemberIds":[],"referNuvloIds":[],"files":[]})",
        DecodingErrorKind::keyNotFound, "medias");

    EXPECT_EQ(encodeJSON(API::CopyNuvloPayload{"a", "b", "m", std::nullopt}),
              R"({"oldReceiverId":"a","newReceiverId":"b","memberId":"m"})");
    EXPECT_EQ(encodeJSON(API::CopyNuvloPayload{"a", "b", "m", "n"}),
              R"({"oldReceiverId":"a","newReceiverId":"b","memberId":"m","afterNuvloId":"n"})");
    // A missing afterNuvloId and a null one must give the same result; the second text also
    // carries an unknown key.
    for (const char* json : {R"({"oldReceiverId":"a","newReceiverId":"b","memberId":"m"})",
                             R"({"oldReceiverId":"a","newReceiverId":"b","memberId":"m","afterNuvloId":null,"x":1})"}) {
        EXPECT_FALSE(decodeJSON<API::CopyNuvloPayload>(json).afterNuvloID) << json;
    }
    expectFailure<API::CopyNuvloPayload>(R"({"oldReceiverId":"a","newReceiverId":"b"})", DecodingErrorKind::keyNotFound,
                                         "memberId");

    // Here mentionedMemberIds is written before blocks, the reverse of CreatePostPayload. The
    // string comparison pins that order.
    EXPECT_EQ(encodeJSON(API::CreateCommentPayload{"m", {}, {}, std::nullopt}),
              R"({"authorMemberId":"m","mentionedMemberIds":[],"blocks":[]})");
    // Five separate payload types must produce one and the same JSON shape; a key renamed in one
    // of them fails here.
    for (const std::string& json : {encodeJSON(API::PinNuvloPayload{"m"}), encodeJSON(API::StarNuvloPayload{"m"}),
                                    encodeJSON(API::UnstarNuvloPayload{"m"}), encodeJSON(API::ACKNuvloCommentsPayload{"m"}),
                                    encodeJSON(API::AddNuvloLastViewPayload{"m"})}) {
        EXPECT_EQ(json, R"({"memberId":"m"})");
    }
    // This member goes out as targetMemberId, so the payload cannot join the loop above.
    EXPECT_EQ(encodeJSON(API::CreateDirectMessagePayload{"m"}), R"({"targetMemberId":"m"})");
    expectFailure<API::CreateReactionPayload>(R"({"memberId":"m"})", DecodingErrorKind::keyNotFound, "reactionCode");
    // The sorts value is JSON that has already been turned into text, so it is written as a quoted
    // string and not as a nested array.
    EXPECT_EQ(encodeJSON(API::SortStringifyPayload{"m", 20, "[]", std::nullopt}),
              R"({"memberId":"m","limit":20,"sorts":"[]"})");
    // The text "null" is an ordinary string and is written with its key, while std::nullopt above
    // drops the key.
    EXPECT_EQ(encodeJSON(API::SortStringifyPayload{"m", 20, "[]", "null"}),
              R"({"memberId":"m","limit":20,"sorts":"[]","groupByFilters":"null"})");
}

TEST(ListQueries, Coding) {
    using Order = API::ListQuery::Order;
    // The order travels as a number, -1 or 1. Other integers have the right type but no matching
    // value, hence dataCorrupted; the word "asc" fails earlier, as typeMismatch.
    EXPECT_EQ(decodeJSON<Order>("-1"), Order::desc);
    EXPECT_EQ(decodeJSON<Order>("1"), Order::asc);
    for (const char* raw : {"0", "2"}) expectFailure<Order>(raw, DecodingErrorKind::dataCorrupted);
    expectFailure<Order>(R"("asc")", DecodingErrorKind::typeMismatch);

    API::ListNuvlosQuery onlyMember;
    onlyMember.memberID = "m";
    EXPECT_EQ(encodeJSON(onlyMember), R"({"memberId":"m"})");
    // These two fields are set after memberID, yet receiverIds comes first in the output: key
    // order belongs to the type, not to the order of assignment. The field receiverID is written
    // under the plural key.
    onlyMember.order = Order::asc;
    onlyMember.receiverID = "g";
    EXPECT_EQ(encodeJSON(onlyMember), R"({"receiverIds":"g","memberId":"m","order":1})");

    EXPECT_EQ(encodeJSON(API::ListQuery{std::nullopt, 10, Order::desc}), R"({"limit":10,"order":-1})");
    EXPECT_EQ(encodeJSON(API::MemberOnlyQuery{"m"}), R"({"memberId":"m"})");
    EXPECT_EQ(encodeJSON(API::ListPinNuvloQuery{"m"}), R"({"memberId":"m"})");

    // The field type has its own wire spelling: singleSelect becomes "single_select", just as and_
    // becomes "AND" below.
    API::ListGroupViewNuvlosStatQuery::GroupBy groupBy{"f", nuvlo::core::FieldInfo::FieldType::singleSelect, {}};
    EXPECT_EQ(encodeJSON(groupBy), R"({"fieldId":"f","type":"single_select","groups":[]})");
    EXPECT_EQ(encodeJSON(API::ListGroupViewNuvlosStatStringifiedQuery{"{}", nuvlo::core::FilterLogicalOperator::and_, "[]"}),
              R"({"groupBy":"{}","filterLogicalOperator":"AND","filters":"[]"})");
}

TEST(APIResponses, Decoding) {
    EXPECT_EQ(decodeJSON<API::ThreadsUnreadCountResponse>(R"({"unreadCount":3,"other":true})").unreadCount, 3);
    // One field can fail in three ways, each with its own kind: absent is keyNotFound, null is
    // valueNotFound, and the string "3" is typeMismatch because text is not converted to a number.
    expectFailure<API::ThreadsUnreadCountResponse>("{}", DecodingErrorKind::keyNotFound, "unreadCount");
    expectFailure<API::DirectMessagesUnreadCountResponse>(R"({"unreadCount":null})", DecodingErrorKind::valueNotFound);
    expectFailure<API::DirectMessagesUnreadCountResponse>(R"({"unreadCount":"3"})", DecodingErrorKind::typeMismatch);
    // Zero is a real count and is written out, not dropped like an unset optional.
    EXPECT_EQ(encodeJSON(API::ThreadsUnreadCountResponse{0}), R"({"unreadCount":0})");

    EXPECT_EQ(decodeJSON<API::CopyNuvloResponse>(R"({"nuvloId":"n"})").nuvloID, "n");
    expectFailure<API::CopyNuvloResponse>(R"({"nuvloID":"n"})", DecodingErrorKind::keyNotFound, "nuvloId");

    const char* update = R"({"workspaceId":7,"domain":"","name":"n","logo":"","allowedEmailDomains":[]})";
    // The workspace id is a number in this response, though the invitation payload above carries
    // it as a string. A quoted "7" is therefore refused.
    EXPECT_EQ(decodeJSON<API::UpdateWorkspaceResponseData>(update).workspaceID, 7);
    expectFailure<API::UpdateWorkspaceResponseData>(
        R"({"workspaceId":"7","domain":"","name":"n","logo":"","allowedEmailDomains":[]})",
        DecodingErrorKind::typeMismatch);
    expectFailure<API::UpdateWorkspaceResponseData>(R"({"workspaceId":7,"domain":"","name":"n","logo":""})",
                                                    DecodingErrorKind::keyNotFound, "allowedEmailDomains");
}

TEST(AccountPayloads, Coding) {
    using Mask = API::UpdateUserDataPayload::UpdateMask;
    EXPECT_EQ(encodeJSON(API::UpdateUserDataPayload{Mask::nickname, std::nullopt, "Ann"}),
              R"({"updateMask":"nickname","nickname":"Ann"})");
    // The mask can stand alone: with no value set, only the field it names is sent, spelled
    // "avatarUrl" although the enumerator is avatarURL.
    EXPECT_EQ(encodeJSON(API::UpdateUserDataPayload{Mask::avatarURL, std::nullopt, std::nullopt}),
              R"({"updateMask":"avatarUrl"})");
    EXPECT_EQ(encodeJSON(API::SendCodePayload{"a@b", API::SendCodePayload::CodeType::reset}),
              R"({"email":"a@b","type":"reset"})");
    expectFailure<API::SendCodePayload>(R"({"email":"a@b","type":"signup"})", DecodingErrorKind::dataCorrupted);

    // Fixed fields keep their values whatever the JSON says; each form gets a boundary of its own.
    const auto login = decodeJSON<API::PasswordLoginPayload>(
        R"({"email":"a@b","password":"p","grant_type":"client_credentials","boundary":"B"})");
    EXPECT_EQ(login.grantType, "email_password");
    // A UUID in text form has 32 hex digits and 4 hyphens, 36 characters in all.
    EXPECT_EQ(login.boundary.size(), 36u);
    EXPECT_NE(login.boundary, "B");
    // Equal arguments still give different boundaries, so the boundary is made per object and not
    // derived from the contents.
    EXPECT_NE(API::PasswordLoginPayload("a", "b").boundary, API::PasswordLoginPayload("a", "b").boundary);
    EXPECT_TRUE(decodeJSON<API::SignupPayload::ValidateForm>(R"({"email":"a","code":"1","validate_only":false})")
                    .validateOnly);
    expectFailure<API::SignupPayload::SignupForm>(
        R"({"email":"a","code":"1","name":"Ann","avatar_url":"","password":"p"})", DecodingErrorKind::keyNotFound,
        "nickname");
    // signup_type appears as "email_code" although no constructor argument supplies it.
    EXPECT_EQ(encodeJSON(API::SignupPayload::SignupForm("a", "1", "Ann", "u", "p")),
              R"({"email":"a","code":"1","signup_type":"email_code","nickname":"Ann","avatar_url":"u","password":"p"})");
}

TEST(FormBodies, Layout) {
    const std::string boundary = nuvlo::core::makeUUIDString();
    // Each part opens with CRLF, two hyphens and the boundary, and a blank line divides its header
    // from its value. The closing boundary has two more hyphens after it.
    EXPECT_EQ(nuvlo::store::multipartBody(boost::json::object{{"grant_type", "email_password"}}, boundary),
              "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"grant_type\"\r\n\r\nemail_password\r\n--" +
                  boundary + "--\r\n");
    // Never a part for "boundary" or "data"; booleans as words, other values as empty parts.
    EXPECT_EQ(nuvlo::store::multipartBody(
                  boost::json::object{{"boundary", "x"}, {"data", "y"}, {"flag", false}, {"n", 3}}, "B"),
              "\r\n--B\r\nContent-Disposition: form-data; name=\"flag\"\r\n\r\nfalse"
              "\r\n--B\r\nContent-Disposition: form-data; name=\"n\"\r\n\r\n"
              "\r\n--B--\r\n");
    // With no fields only the closing boundary is left.
    EXPECT_EQ(nuvlo::store::multipartBody(boost::json::object{}, "B"), "\r\n--B--\r\n");

    expectFailure<API::NuvloWebAPIQuery>(R"({"version":1})", DecodingErrorKind::keyNotFound, "apiVersion");
}

}  // namespace
