// The push-registration client against the local service, which reads every body key by key.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>

#include "NuvloStore/WorkspaceSocket/NuvloAPNsHelper.h"
#include "OVWebRepositoryProvider/APIError.h"
#include "StoreServiceSupport.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using nuvlo::store::NuvloAPNsHelper;
using nuvlo::testing::runTask;
using nuvlo::testing::control;
using Env = NuvloAPNsHelper::Env;

// Tests drive the helper and then read the outcome back through the service's control channel, so
// the checks see what the service stored and not what the client assumes. The reset before each
// test keeps one test's registrations and recorded calls out of the next.
class PushRegistration : public testing::Test {
protected:
    void SetUp() override { nuvlo::testing::resetService(); }

    QJsonObject registrations() {
        return control("push/registrations").toObject().value("registrations").toObject();
    }

    int hookRuns = 0;
    nuvlo::store::Services services = nuvlo::testing::localServices();
    // Members are built in declaration order and this initialiser reads services, so services has
    // to stay above it. The hook captures this to count its runs in hookRuns.
    NuvloAPNsHelper helper{services, {orvane::web::LogOption::error}, [this] { ++hookRuns; }};
};

TEST_F(PushRegistration, RegistersUpdatesMutesAndLogsOutADevice) {
    const NuvloAPNsHelper::WorkspaceEnableState all{true, true, true, true, true};
    EXPECT_EQ(runTask(helper.registerAPNs({"D1", "u-alice", Env::dev, {{"w-team", {"m-alice", all}}}, true})), "ok");
    const QJsonObject registered = registrations().value("D1").toObject();
    EXPECT_EQ(registered.value("userID").toString(), "u-alice");
    EXPECT_EQ(registered.value("env").toString(), "dev");
    EXPECT_TRUE(registered.value("isSandbox").toBool());

    NuvloAPNsHelper::WorkspaceEnableState quiet = all;
    quiet.newPost = false;
    EXPECT_EQ(runTask(helper.updateAPNs("D1", {"w-team", Env::dev, quiet, true})), "ok");
    // The default passed to toBool is true, so a missing key anywhere on this path reads as true
    // and fails the check. Only a stored false passes.
    EXPECT_FALSE(registrations()
                     .value("D1").toObject()
                     .value("workspaceEnableStates").toObject()
                     .value("w-team").toObject()
                     .value("enableStates").toObject()
                     .value("newPost").toBool(true));

    EXPECT_EQ(runTask(helper.muteWorkspace({"D1", "w-team"})), "ok");
    EXPECT_EQ(registrations().value("D1").toObject().value("muted").toArray(), QJsonArray{"w-team"});
    EXPECT_EQ(runTask(helper.unmuteWorkspace({"D1", {"w-team", "m-alice"}, "bearer"})), "ok");
    EXPECT_TRUE(registrations().value("D1").toObject().value("muted").toArray().isEmpty());

    EXPECT_EQ(runTask(helper.logoutAPNs("D1", {false})), "ok");
    EXPECT_TRUE(registrations().isEmpty());
    const auto calls = control("push/registrations").toObject().value("calls").toArray();
    // Register, update, mute, unmute and log out make five calls, which puts the logout at index
    // 4. The assertion stops the test before that index is read from a shorter list.
    ASSERT_EQ(calls.size(), 5);
    EXPECT_EQ(calls.at(4).toObject().value("path").toString(), "/logout/D1");
    // Comparing the compact text of the whole body also catches an extra key, which a lookup of
    // isSandbox alone would miss.
    EXPECT_EQ(QJsonDocument(calls.at(4).toObject().value("body").toObject()).toJson(QJsonDocument::Compact),
              R"({"isSandbox":false})");
}

TEST_F(PushRegistration, AnAcceptedAnswerThatIsNoJSONStringComesBackAsItsText) {
    control("fault", {{"path", "/orvane/apns/users/mute"}, {"status", 200}, {"body", "done"}});
    EXPECT_EQ(runTask(helper.muteWorkspace({"D1", "w-team"})), "done");
}

TEST_F(PushRegistration, RefusalsReachTheCallerAndA401OnlyRunsTheGivenHook) {
    control("fault", {{"path", "/orvane/apns/users/register"}, {"status", 401}});
    try {
        runTask(helper.registerAPNs({"D1", "u-alice", Env::dev, {}, false}));
        ADD_FAILURE() << "a 401 is an error";
    } catch (const orvane::web::APIError& error) {
        EXPECT_EQ(error.status(), 401);
    }
    // The error reached the catch block above and the hook still ran exactly once. The empty list
    // after it shows that the refused call registered nothing.
    EXPECT_EQ(hookRuns, 1);
    EXPECT_TRUE(registrations().isEmpty());
}

}  // namespace
