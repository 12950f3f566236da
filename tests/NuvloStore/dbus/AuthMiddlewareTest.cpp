#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "NuvloRuntime/Logging.h"
#include "NuvloStore/Services.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "OVWebRepositoryProvider/KeychainHelper.h"
#include "support/CapturingSink.h"
#include "support/RunTask.h"

namespace {

using nuvlo::store::NuvloAuthMiddleware;
using nuvlo::core::UserInfo;
using nuvlo::testing::runTask;

UserInfo user(std::optional<std::string> token) {
    return UserInfo{{"u-1", "Ann", std::nullopt, ""}, std::move(token)};
}

class AuthMiddleware : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
            << "no session bus: the keychain needs the private bus with its keyring (run scripts/test)";
        sink = std::make_shared<nuvlo::testing::CapturingSink>();
        nuvlo::runtime::addLogSink(sink);
        runTask(middleware.clearAuthInfo());
        sink->clear();
    }
    void TearDown() override {
        if (sink) nuvlo::runtime::removeLogSink(sink);
        middleware.setToken(std::nullopt);
    }

    const nuvlo::store::Services services = nuvlo::store::makeServices();
    NuvloAuthMiddleware& middleware = *services.authMiddleware;
    std::shared_ptr<nuvlo::testing::CapturingSink> sink;
};

TEST_F(AuthMiddleware, SavedUserComesBackWithItsToken) {
    auto saving = middleware.saveAuthInfo(user("t-1"));
    EXPECT_EQ(middleware.token(), "t-1") << "the token is taken before the keychain is written";
    runTask(std::move(saving));

    middleware.setToken(std::nullopt);
    const auto loaded = runTask(middleware.loadAuthInfo());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, user("t-1"));
    EXPECT_EQ(middleware.token(), "t-1");
}

TEST_F(AuthMiddleware, AUserWithoutATokenChangesNothing) {
    runTask(middleware.saveAuthInfo(user("t-1")));
    runTask(middleware.saveAuthInfo(user(std::nullopt)));
    EXPECT_EQ(middleware.token(), "t-1");
    EXPECT_EQ(runTask(middleware.loadAuthInfo())->token, "t-1");
}

TEST_F(AuthMiddleware, AStoredUserWithoutTokenLeavesTheTokenAlone) {
    runTask(services.keychain->saveValue(user(std::nullopt), NuvloAuthMiddleware::keychainService(),
                                            NuvloAuthMiddleware::keychainAccount()));
    middleware.setToken(std::nullopt);
    const auto loaded = runTask(middleware.loadAuthInfo());
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->token);
    EXPECT_FALSE(middleware.token());
}

TEST_F(AuthMiddleware, ClearingForgetsAtOnceAndDeletesTheItem) {
    runTask(middleware.saveAuthInfo(user("t-1")));
    auto clearing = middleware.clearAuthInfo();
    EXPECT_FALSE(middleware.token());
    runTask(std::move(clearing));
    sink->clear();
    EXPECT_FALSE(runTask(middleware.loadAuthInfo()));
    std::vector<std::string> texts;
    for (const auto& record : sink->records()) texts.push_back("[" + record.logger + "] " + record.text);
    // Signed out is a normal state: said once, and not as an error.
    EXPECT_EQ(texts, (std::vector<std::string>{"[AuthMiddleware] no auth info."}));
}

// A sign-out followed at once by a sign-in, and the other way round, reach the keychain in the
// order they were issued.
TEST_F(AuthMiddleware, SignOutAndSignInKeepTheirOrder) {
    runTask(middleware.saveAuthInfo(user("t-1")));
    {
        auto signOut = middleware.clearAuthInfo();
        auto signIn = middleware.saveAuthInfo(user("t-2"));
        runTask(std::move(signOut));
        runTask(std::move(signIn));
    }
    middleware.setToken(std::nullopt);
    EXPECT_EQ(runTask(middleware.loadAuthInfo())->token, "t-2");
    {
        auto signIn = middleware.saveAuthInfo(user("t-3"));
        auto signOut = middleware.clearAuthInfo();
        runTask(std::move(signIn));
        runTask(std::move(signOut));
    }
    EXPECT_FALSE(runTask(middleware.loadAuthInfo()));
    EXPECT_FALSE(middleware.token());
}

}  // namespace
