// The shell's start-up on the real workspace store and the local service: a sign-in kept in the
// keyring by an earlier run signs the user in, the workspaces and the chosen workspace's groups
// load, and a token the service refuses signs the user out; a service that is down does not.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "Nuvlo_Capture/Program/NuvloShellStore.h"
#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Shell/PermissionStore.h"
#include "Nuvlo_Capture/Shell/ShellSession.h"
#include "Nuvlo_Capture/ShellFakes.h"
#include "NuvloCore/NuvloEnv.h"
#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketClient.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "NuvloStore/service/StoreServiceSupport.h"
#include "Platform/Runtime/SystemClock.h"
#include "Platform/Runtime/UserDefaults.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using nuvlo::capture::AISocketStatus;
using nuvlo::capture::AppSettings;
using nuvlo::capture::NuvloShellStore;
using nuvlo::capture::PermissionStore;
using nuvlo::capture::ShellSession;
using nuvlo::store::NuvloStore;
using State = orvane::essentials::LoadableState;
namespace support = nuvlo::testing;

// One run of the program: its own settings reader, services (a fresh, signed-out auth
// middleware over the shared keyring) and store.
struct ProgramRun {
    explicit ProgramRun(const QString& settingsFolder) : defaults(settingsFolder.toStdString()) {}

    nuvlo::platform::UserDefaults defaults;
    const nuvlo::store::Services services = support::localServices();
    NuvloStore store{support::localRepository(services), services, NuvloStore::Settings{&defaults}};
    NuvloShellStore shell{store};
};

class ShellOnTheStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "the kept sign-in needs the session bus and its keyring";
        support::resetService();
        forgetSignIn();
    }

    // The keyring outlives the tests: each starts with no kept sign-in.
    void forgetSignIn() {
        ProgramRun earlier(settingsFolder.path());
        if (!support::runTask(earlier.store.restoreSignIn())) return;
        earlier.store.logout(false);
        ASSERT_TRUE(support::waitUntil([&] { return !earlier.store.hasRunningTasks(); }));
    }

    // An earlier run signed Alice in; the sign-in stays in the keyring.
    void signInOnAnEarlierRun() {
        ProgramRun earlier(settingsFolder.path());
        support::runTask(earlier.store.loginViaPassword(support::kAliceEmail, support::kAlicePassword));
        support::runTask(earlier.store.loadUserInfo());
        ASSERT_EQ(earlier.store.userInfo.get().state(), State::loaded);
        ASSERT_TRUE(support::waitUntil([&] { return !earlier.store.hasRunningTasks(); }));
    }

    static void fault(const std::string& path, QJsonObject settings) {
        settings.insert("path", QString::fromStdString(path));
        support::control("fault", settings);
    }

    QTemporaryDir settingsFolder;
};

TEST_F(ShellOnTheStore, AKeptSignInLoadsTheUserTheWorkspacesAndTheGroups) {
    signInOnAnEarlierRun();
    ProgramRun run(settingsFolder.path());
    AppSettings settings(run.defaults);
    PermissionStore permissions({[] { return true; }, []() -> QCoro::Task<bool> { co_return false; }});
    nuvlo::capture::testing::FakeWindows windows;
    nuvlo::capture::testing::RecordingTelemetry telemetry;
    ShellSession session({run.shell, settings, permissions, windows, telemetry, nuvlo::platform::systemClock(),
                          nuvlo::core::NuvloEnv::agentConfigID(), "app.nuvlo.capture"});
    int userChanges = 0;
    auto watching = run.shell.subscribeUserInfo([&](const auto&) { ++userChanges; });
    session.start();

    ASSERT_TRUE(support::waitUntil([&] { return !session.isLoading(); }, std::chrono::seconds(20)))
        << "user " << int(run.shell.userInfo().state()) << ", workspaces " << int(run.shell.allWorkspaces().state());
    EXPECT_TRUE(run.shell.hasRestoredSignIn());
    EXPECT_GE(userChanges, 1);
    ASSERT_TRUE(run.shell.userInfo().data() && *run.shell.userInfo().data());
    EXPECT_EQ((*run.shell.userInfo().data())->user.id, "u-alice");
    EXPECT_TRUE(run.shell.workspaces().contains("w-team"));
    ASSERT_TRUE(session.currentWorkspace().has_value());
    const std::string chosen = session.currentWorkspace()->workspaceID;
    const auto groups = run.shell.memoryGroups(chosen);
    ASSERT_TRUE(groups.has_value());
    EXPECT_EQ(groups->state(), State::loaded);
    EXPECT_TRUE(session.currentGroup().has_value()) << "a memory group of the chosen workspace is the destination";
    EXPECT_FALSE(session.isOnboarding());
    EXPECT_EQ(std::count(windows.opened.begin(), windows.opened.end(), "onboarding"), 0);

    // The AI agent socket's states reach the shell in its own terms.
    std::vector<AISocketStatus> statuses;
    auto socket = run.shell.subscribeAISocketStatus([&](AISocketStatus status) { statuses.push_back(status); });
    ASSERT_TRUE(support::waitUntil([&] { return run.store.aiAgentSocket().status() == nuvlo::store::NuvloAIAgentSocketClient::Status::connected; },
                                   std::chrono::seconds(20)));
    // The connection started the AI conversation.
    ASSERT_TRUE(support::waitUntil([&] { return session.runningTasks() == 0; }, std::chrono::seconds(20)));
    run.store.aiAgentSocket().disconnect();
    ASSERT_TRUE(support::waitUntil([&] { return !statuses.empty() && statuses.back() == AISocketStatus::disconnected; }));

    ASSERT_TRUE(support::waitUntil([&] { return !run.store.hasRunningTasks(); }, std::chrono::seconds(20)));
}

TEST_F(ShellOnTheStore, WithoutAKeptSignInTheUserLoadFailsAndOnboardingOpens) {
    ProgramRun run(settingsFolder.path());
    AppSettings settings(run.defaults);
    PermissionStore permissions({[] { return true; }, []() -> QCoro::Task<bool> { co_return false; }});
    nuvlo::capture::testing::FakeWindows windows;
    nuvlo::capture::testing::RecordingTelemetry telemetry;
    ShellSession session({run.shell, settings, permissions, windows, telemetry, nuvlo::platform::systemClock(),
                          nuvlo::core::NuvloEnv::agentConfigID(), "app.nuvlo.capture"});
    session.start();
    ASSERT_TRUE(support::waitUntil([&] { return session.isOnboarding(); }));
    EXPECT_NE(run.shell.userInfo().state(), State::loaded);
    EXPECT_EQ(windows.opened, std::vector<std::string>{"onboarding"});
    ASSERT_TRUE(support::waitUntil([&] { return session.runningTasks() == 0 && !run.store.hasRunningTasks(); }));
}

TEST_F(ShellOnTheStore, OnlyARefusedTokenSignsOut) {
    const struct {
        const char* name;
        QJsonObject fault;
        bool signsOut;
    } cases[] = {
        {"server fault", {{"mode", "status"}, {"status", 503}}, false},
        {"refused token", {{"mode", "status"}, {"status", 401}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::resetService();
        signInOnAnEarlierRun();
        ProgramRun run(settingsFolder.path());
        support::runTask(run.shell.loadUserInfo());
        ASSERT_EQ(run.shell.userInfo().state(), State::loaded);
        std::vector<State> seen;
        auto watching = run.shell.subscribeUserInfo([&](const auto& value) { seen.push_back(value.state()); });

        fault("/f2b/v1/workspaces", c.fault);
        support::runTask(run.shell.loadWorkspaces(false));
        support::spin(std::chrono::milliseconds(200));  // a sign-out is queued
        EXPECT_NE(run.shell.allWorkspaces().state(), State::loaded);
        if (c.signsOut) {
            EXPECT_EQ(run.shell.userInfo().state(), State::notRequested);
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.back(), State::notRequested) << "the shell hears of the sign-out";
            EXPECT_FALSE(run.services.authMiddleware->token());
        } else {
            EXPECT_EQ(run.shell.userInfo().state(), State::loaded);
            EXPECT_TRUE(run.services.authMiddleware->token());
        }
        ASSERT_TRUE(support::waitUntil([&] { return !run.store.hasRunningTasks(); }));
    }
}

}  // namespace
