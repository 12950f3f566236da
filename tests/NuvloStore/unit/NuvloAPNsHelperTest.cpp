/*
 * Pins down the requests that the push helper describes, without sending any. Each endpoint value
 * is paired with the path and body it must produce, and one loop checks these together with the
 * method, headers and absent queries. A second test covers how an environment name is mapped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NuvloStore/WorkspaceSocket/NuvloAPNsHelper.h"

namespace {

using nuvlo::store::NuvloAPNsHelper;
using API = NuvloAPNsHelper::API;
using Env = NuvloAPNsHelper::Env;

TEST(NuvloAPNsHelper, EveryCaseIsAJSONPostToItsPathWithOnlyTheContentType) {
    // In order: newPost, newComment, mentions, reaction, directMessages. The mixed values make
    // most swaps of two flags show up in the JSON.
    const NuvloAPNsHelper::WorkspaceEnableState on{true, true, false, true, false};
    struct Case {
        API endpoint;
        std::string path;
        std::string body;
    };
    // Bodies are compared as text, so key order and spelling count: the update body says
    // "workspaceId" where the mute body says "workspaceID". A register call without workspaces
    // still sends an empty object.
    const std::vector<Case> cases{
        {API::RegisterAPNs{{"D1", "u1", Env::test, {{"w1", {"m1", on}}}, true}}, "/users/register",
         R"({"deviceToken":"D1","userID":"u1","env":"test","workspaceEnableStates":{"w1":{"memberID":"m1",)"
         R"("enableStates":{"newPost":true,"newComment":true,"mentions":false,"reaction":true,"directMessages":false}}},)"
         R"("isSandbox":true})"},
        {API::RegisterAPNs{{"D1", "u1", Env::dev, {}, false}}, "/users/register",
         R"({"deviceToken":"D1","userID":"u1","env":"dev","workspaceEnableStates":{},"isSandbox":false})"},
        {API::UpdateAPNs{"D1", {"w1", Env::live, on, false}}, "/users/update_enable_states/D1",
         R"({"workspaceId":"w1","env":"live","enableStates":{"newPost":true,"newComment":true,"mentions":false,)"
         R"("reaction":true,"directMessages":false},"isSandbox":false})"},
        {API::LogoutAPNs{"D1", {false}}, "/users/logout/D1", R"({"isSandbox":false})"},
        {API::MuteWorkspace{{"D1", "w1"}}, "/users/mute", R"({"deviceToken":"D1","workspaceID":"w1"})"},
        {API::UnmuteWorkspace{{"D1", {"w1", "m1"}, "tok"}}, "/users/unmute",
         R"({"deviceToken":"D1","workspaceInfo":{"workspaceID":"w1","memberID":"m1"},"token":"tok"})"},
        // A device token is one path segment, whatever it holds.
        {API::LogoutAPNs{"a/../b?x", {true}}, "/users/logout/a%2F..%2Fb%3Fx", R"({"isSandbox":true})"},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.path);
        EXPECT_EQ(expected.endpoint.method(), orvane::web::APIMethod::post);
        // Unescaped, the token "a/../b?x" would add path segments and start a query; escaped, it
        // stays one segment, "a%2F..%2Fb%3Fx".
        EXPECT_EQ(expected.endpoint.path(), expected.path);
        // The whole set is compared, so an extra header fails as well.
        EXPECT_EQ(expected.endpoint.headers(), (orvane::web::HeaderFields{{"Content-Type", "application/json"}}));
        EXPECT_FALSE(expected.endpoint.commonQuery());
        EXPECT_FALSE(expected.endpoint.query());
        EXPECT_EQ(expected.endpoint.body(), expected.body);
    }
    // The token is empty here, so the answer depends on the kind of endpoint and not on its
    // contents.
    EXPECT_TRUE(API(API::UnmuteWorkspace{}).carriesCredentials()) << "its body holds the bearer token";
    EXPECT_FALSE(API(API::MuteWorkspace{}).carriesCredentials());
}

TEST(NuvloAPNsHelper, ThePushEnvironmentOfAnEnvironmentNameIsDevUnlessItNamesAnother) {
    EXPECT_EQ(NuvloAPNsHelper::envOf("dev"), Env::dev);
    EXPECT_EQ(NuvloAPNsHelper::envOf("test"), Env::test);
    EXPECT_EQ(NuvloAPNsHelper::envOf("live"), Env::live);
    // Names match exactly, without case folding or trimming: "Live" and "live " both fall back to
    // dev.
    for (const char* other : {"", "Live", "prod", "live "}) EXPECT_EQ(NuvloAPNsHelper::envOf(other), Env::dev) << other;
}

}  // namespace
