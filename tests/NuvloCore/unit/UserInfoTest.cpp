/*
 * Checks the JSON forms of a signed-in user, a token response and a set of token claims. Each type
 * is decoded from a short constant, written back, and then tried with keys removed, set to null or
 * given a wrong type to pin the error kind and path. The tests work on their own decoded values
 * and can run in any order. The last one looks at the error text itself and makes sure that a
 * token from the input does not turn up in it.
 */
#include <gtest/gtest.h>

#include "NuvloCore/Workspace/AuthData.h"
#include "NuvloCore/Workspace/TokenInfo.h"
#include "NuvloCore/Workspace/UserInfo.h"
#include "WorkspaceTestSupport.h"

namespace {

using namespace workspace_test;
using nuvlo::core::AuthData;
using nuvlo::core::TokenInfo;
using nuvlo::core::UserInfo;
using nuvlo::core::coding::decodeJSON;
using nuvlo::core::coding::encodeJSON;

constexpr std::string_view kUser =
    R"({"user":{"id":"u1","email":"ada@example.com","avatarUrl":"https://a.example/a.png","nickname":"Ada"},)"
    R"("token":"t0k3n"})";

TEST(UserInfo, KeychainTextRoundTrips) {
    expectRoundTrip<UserInfo>(kUser);
    const auto user = decodeJSON<UserInfo>(kUser);
    // The member name is filled from the key "nickname"; a key called "name" does not replace it.
    EXPECT_EQ(user.user.name, "Ada");
    EXPECT_EQ(user.token, "t0k3n");
}

TEST(UserInfo, SparseUserHasNoEmailAndNoToken) {
    // avatarUrl may be empty but must be present, whereas email and token may be missing and are
    // then left out of the output.
    const std::string sparse = R"({"user":{"id":"u1","avatarUrl":"","nickname":"Ada"}})";
    const auto user = decodeJSON<UserInfo>(sparse);
    EXPECT_FALSE(user.user.email || user.token);
    EXPECT_EQ(user.user.name, "Ada");
    EXPECT_EQ(encodeJSON(user), sparse);
    EXPECT_FALSE(decodeJSON<UserInfo>(edited(kUser, {{"token", "null"}})).token);
}

TEST(UserInfo, DecodeFailures) {
    // In the last row two things are wrong, a numeric email and a missing avatarUrl. Decoding
    // stops at the first problem it meets, so reordering the reads would change the reported path.
    expectDecodeFailures<UserInfo>({
        {"nameInsteadOfNickname", edited(without(kUser, {"user.nickname"}), {{"user.name", R"("Ada")"}}), keyNotFound,
         "user.nickname"},
        {"missingUser", without(kUser, {"user"}), keyNotFound, "user"},
        {"nullUser", edited(kUser, {{"user", "null"}}), valueNotFound, "user"},
        {"nullAvatar", edited(kUser, {{"user.avatarUrl", "null"}}), valueNotFound, "user.avatarUrl"},
        {"tokenOfWrongType", edited(kUser, {{"token", "1"}}), typeMismatch, "token"},
        // "email" is read before "avatarUrl".
        {"readOrder", without(edited(kUser, {{"user.email", "2"}}), {"user.avatarUrl"}), typeMismatch, "user.email"},
    });
}

TEST(UserInfo, EqualityComparesUserThenToken) {
    const auto user = decodeJSON<UserInfo>(kUser);
    EXPECT_EQ(user, decodeJSON<UserInfo>(kUser));
    EXPECT_NE(user, decodeJSON<UserInfo>(edited(kUser, {{"token", R"("other")"}})));
    EXPECT_NE(user, decodeJSON<UserInfo>(edited(kUser, {{"user.avatarUrl", R"("b.png")"}})));
    EXPECT_NE(user, decodeJSON<UserInfo>(without(kUser, {"token"})));
    // The braces follow member order (ID, name, email, avatar), not wire order, where the nickname
    // comes last. All four take strings, so a swapped pair would compile and only the comparison
    // would show it.
    const UserInfo built{{"u1", "Ada", "ada@example.com", "https://a.example/a.png"}, "t0k3n"};
    EXPECT_EQ(built, user);
}

TEST(AuthData, DecodesTheServiceKeys) {
    constexpr std::string_view response =
        R"({"access_token":"a","refresh_token":"r","expires_in":3600,"token_type":"Bearer"})";
    expectRoundTrip<AuthData>(response);
    // The lifetime is a number, so the text "3600" is refused as typeMismatch and not converted.
    EXPECT_EQ(decodeJSON<AuthData>(response).expiresIn, 3600);
    expectDecodeFailures<AuthData>({
        {"lifetimeAsString", edited(response, {{"expires_in", R"("3600")"}}), typeMismatch, "expires_in"},
        {"missingRefreshToken", without(response, {"refresh_token"}), keyNotFound, "refresh_token"},
        {"nullTokenType", edited(response, {{"token_type", "null"}}), valueNotFound, "token_type"},
    });
}

TEST(TokenInfo, EveryClaimIsRequired) {
    constexpr std::string_view claims = R"({"sub":"u1","iat":1700000000,"exp":1700003600,"scope":"all","token":"t"})";
    expectRoundTrip<TokenInfo>(claims);
    // The two times are neighbouring numbers, issue before expiry, here 3600 apart. Comparing the
    // encoded text catches an exchange of the two.
    const TokenInfo built{"u1", 1700000000, 1700003600, "all", "t"};
    EXPECT_EQ(encodeJSON(built), claims);
    // 1.5 is a number but not a whole one and gives dataCorrupted, while a quoted "1" has the
    // wrong JSON type and gives typeMismatch.
    expectDecodeFailures<TokenInfo>({
        {"missingToken", without(claims, {"token"}), keyNotFound, "token"},
        {"fractionalExpiry", edited(claims, {{"exp", "1.5"}}), dataCorrupted, "exp"},
        {"issuedAtAsString", edited(claims, {{"iat", R"("1")"}}), typeMismatch, "iat"},
    });
}

// The decoder's messages never carry the secret values themselves.
TEST(UserInfo, DecodingErrorsDoNotEchoTokens) {
    // The access token is valid and the number given as refresh token triggers the error, so the
    // secret is part of the input when the message is built. FAIL() is reached if nothing was
    // thrown.
    try {
        (void)decodeJSON<AuthData>(R"({"access_token":"s3cr3t-access","refresh_token":7})");
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_EQ(std::string(error.what()).find("s3cr3t"), std::string::npos) << error.what();
    }
}

}  // namespace
