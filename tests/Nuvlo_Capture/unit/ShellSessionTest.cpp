#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "NuvloRuntime/ManualClock.h"
#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Shell/PermissionStore.h"
#include "Nuvlo_Capture/Shell/ShellSession.h"
#include "Nuvlo_Capture/Shell/ShellTelemetry.h"
#include "Nuvlo_Capture/Shell/ShellWindows.h"
#include "Platform/Runtime/UserDefaults.h"
#include "support/RunTask.h"
#include "Nuvlo_Capture/ShellFakes.h"

namespace {

using namespace nuvlo::capture;
using namespace nuvlo::capture::testing;
using namespace std::chrono_literals;
using nuvlo::core::GroupData;
using nuvlo::core::UserInfo;
using nuvlo::core::WorkspaceData;
using nuvlo::core::WorkspaceMemoryGroupsData;
using orvane::essentials::LoadableError;

struct ShellSessionTest : ::testing::Test {
    std::filesystem::path directory = std::filesystem::temp_directory_path() / ("shell-session-" + std::to_string(::getpid()));
    nuvlo::platform::UserDefaults defaults{directory};
    AppSettings settings{defaults};
    FakeStore store;
    FakeWindows windows;
    RecordingTelemetry telemetry;
    bool screenReadable = true;
    PermissionStore permissions{{[this] { return screenReadable; }, []() -> QCoro::Task<bool> { co_return true; }}};
    nuvlo::runtime::ManualClock clock;
    ShellSession session{{store, settings, permissions, windows, telemetry, clock, "agent-7", "org.nuvlo.Capture"}};

    ~ShellSessionTest() override { std::filesystem::remove_all(directory); }

    void signIn() { store.user.set(ShellStore::UserInfoState::loaded(user("u-1", "Ada"))); }
    void runBootstrap() { nuvlo::testing::runTask(session.loadWorkspaceSession(), &clock, 100ms); }
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

TEST_F(ShellSessionTest, WithoutAStoredSignInTheOnboardingOpensAndLogOutIsReported) {
    session.start();
    settle();
    EXPECT_EQ(store.count("loadUserInfo"), 1);
    EXPECT_TRUE(session.isOnboarding());
    // The failed load is a sign-out: reported with "unknown", windows but onboarding closed.
    EXPECT_EQ(telemetry.events, std::vector<std::string>{"LOG_OUT unknown"});
    EXPECT_EQ(windows.closed, (std::vector<std::vector<std::string>>{{"Welcome to Nuvlo Capture"}}));
    EXPECT_EQ(windows.opened, (std::vector<std::string>{"onboarding", "onboarding"}));

    // A user already loaded is not loaded again.
    signIn();
    nuvlo::testing::runTask(session.loadUserAtStart());
    EXPECT_EQ(store.count("loadUserInfo"), 1);
}

TEST_F(ShellSessionTest, TheBootstrapChoosesWorkspaceAndGroupAndConnects) {
    struct Case {
        const char* name;
        std::optional<std::string> lastWorkspace, lastGroup;
        std::string expectWorkspace, expectGroup;
    };
    const Case cases[] = {
        {"nothing remembered", std::nullopt, std::nullopt, "w-a", "w-a-personal"},
        {"remembered team group stays", "w-b", "w-b-team", "w-b", "w-b-team"},
        {"group of another workspace", "w-b", "w-a-team", "w-b", "w-b-personal"},
        {"workspace gone", "w-gone", "w-gone-team", "w-a", "w-a-personal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.calls.clear();
        store.serviceWorkspaces = {workspace("w-a"), workspace("w-b")};
        settings.setLastWorkspaceID(c.lastWorkspace);
        settings.setLastGroupID(c.lastGroup);
        signIn();
        runBootstrap();
        EXPECT_EQ(settings.lastWorkspaceID(), c.expectWorkspace);
        EXPECT_EQ(settings.lastGroupID(), c.expectGroup);
        EXPECT_EQ(store.calls, (std::vector<std::string>{"loadWorkspaces", "joinRoom " + c.expectWorkspace, "subscribeWorkspaces",
                                                         "loadWorkspaceMemoryGroups " + c.expectWorkspace, "connectAIAgentSocket - log"}));
        EXPECT_FALSE(session.isLoading());
        EXPECT_EQ(session.currentGroup()->groupID, c.expectGroup);
    }
}

TEST_F(ShellSessionTest, ANewUserGetsAWorkspaceNamedAfterThem) {
    signIn();
    runBootstrap();
    EXPECT_EQ(store.calls.at(1), "createWorkspace Ada's Workspace u-1 Ada []");
    EXPECT_EQ(settings.lastWorkspaceID(), "created");
    EXPECT_EQ(store.count("logout"), 0);
}

TEST_F(ShellSessionTest, RetriesEndWithTheUserStillSignedIn) {
    // The workspace list, then (in a second run) the groups, never load: one load and ten
    // reloads, two seconds apart, and the user stays signed in.
    for (const bool groupsFail : {false, true}) {
        SCOPED_TRACE(groupsFail ? "groups" : "workspaces");
        store.calls.clear();
        store.serviceWorkspaces = {workspace("w-a")};
        store.workspacesAnswer = [groupsFail] { return groupsFail; };
        store.groupsAnswer = [groupsFail](const std::string&) { return !groupsFail; };
        signIn();
        const auto started = clock.now();
        runBootstrap();
        const std::string load = groupsFail ? "loadWorkspaceMemoryGroups w-a" : "loadWorkspaces";
        EXPECT_EQ(store.count(load), 11);
        EXPECT_GE(clock.now() - started, 20s);
        EXPECT_LT(clock.now() - started, 22s);
        EXPECT_EQ(store.count("logout"), 0);
        EXPECT_EQ(store.count("connectAIAgentSocket - log"), 0);
        EXPECT_EQ(store.user.get().state(), orvane::essentials::LoadableState::loaded);
        EXPECT_FALSE(session.captureUnavailable.get().empty());
        session.didSignOut();  // the next case starts without the restart this one left waiting
    }
    // A failed first-workspace creation does not sign out either.
    store.calls.clear();
    store.serviceWorkspaces.clear();
    store.workspacesAnswer = [] { return true; };
    store.createFails = true;
    runBootstrap();
    EXPECT_EQ(store.count("logout"), 0);
    EXPECT_EQ(store.count("joinRoom created"), 0);
}

TEST_F(ShellSessionTest, AfterTheRetriesRunOutTheBootstrapStartsAgainWithAGrowingWait) {
    store.serviceWorkspaces = {workspace("w-a")};
    store.workspacesAnswer = [] { return false; };
    signIn();
    runBootstrap();
    EXPECT_EQ(store.count("loadWorkspaces"), 11);
    EXPECT_EQ(session.captureUnavailable.get(), "Can't load your workspaces. Retrying...");
    EXPECT_TRUE(session.isLoading());

    // Still down: the next run starts after 5 s and gives up again; the one after waits 10 s.
    clock.advance(4s);
    settle();
    EXPECT_EQ(store.count("loadWorkspaces"), 11);
    clock.advance(1s);
    settle();
    EXPECT_EQ(store.count("loadWorkspaces"), 12);
    for (int i = 0; i < 300 && store.count("loadWorkspaces") < 22; ++i) {
        clock.advance(100ms);
        settle();
    }
    EXPECT_EQ(store.count("loadWorkspaces"), 22);
    EXPECT_EQ(store.count("logout"), 0);
    clock.advance(9s);
    settle();
    EXPECT_EQ(store.count("loadWorkspaces"), 22);

    // The network returns before the 10 s are over: the bootstrap runs at once and succeeds.
    store.workspacesAnswer = [] { return true; };
    session.restartBootstrapNow();
    for (int i = 0; i < 20 && session.isLoading(); ++i) settle();
    EXPECT_FALSE(session.isLoading());
    EXPECT_EQ(store.count("connectAIAgentSocket - log"), 1);
    EXPECT_EQ(session.captureUnavailable.get(), "");
    // Nothing is left waiting to run a second bootstrap.
    const int loads = store.count("loadWorkspaces");
    clock.advance(600s);
    settle();
    EXPECT_EQ(store.count("loadWorkspaces"), loads);
    session.restartBootstrapNow();
    settle();
    EXPECT_EQ(store.count("loadWorkspaces"), loads);
}

TEST_F(ShellSessionTest, AFailedFirstWorkspaceIsCreatedOnALaterRunAndASignOutStopsTheRestarts) {
    signIn();
    store.createFails = true;
    runBootstrap();
    EXPECT_EQ(store.count("createWorkspace Ada's Workspace u-1 Ada []"), 1);
    EXPECT_EQ(session.captureUnavailable.get(), "Can't create your first workspace. Retrying...");
    store.createFails = false;
    clock.advance(5s);
    for (int i = 0; i < 20 && session.isLoading(); ++i) settle();
    EXPECT_EQ(store.count("createWorkspace Ada's Workspace u-1 Ada []"), 2);
    EXPECT_FALSE(session.isLoading());

    // Given up again, then signed out: no restart runs for the signed-out user.
    store.calls.clear();
    store.serviceWorkspaces.clear();
    store.createFails = true;
    runBootstrap();
    ASSERT_FALSE(session.captureUnavailable.get().empty());
    session.didSignOut();
    settle();
    EXPECT_EQ(session.captureUnavailable.get(), "");
    clock.advance(600s);
    settle();
    EXPECT_EQ(store.count("createWorkspace Ada's Workspace u-1 Ada []"), 1);
}

TEST_F(ShellSessionTest, ASignOutShowsTheOnboardingWhenTheProgramWasInUse) {
    // The sign-out closes the window the user was in (the settings), which leaves the program
    // without an active window; the onboarding still follows. Outside the program it does not.
    session.start();
    windows.closingDeactivates = true;
    for (const bool inUse : {true, false}) {
        signIn();
        settle();
        windows.opened.clear();
        windows.active = inUse;
        store.user.set(ShellStore::UserInfoState::notRequested());
        settle();
        EXPECT_EQ(windows.opened, inUse ? std::vector<std::string>{"onboarding"} : std::vector<std::string>{}) << "in use: " << inUse;
    }
}

TEST_F(ShellSessionTest, ASignOutDuringAWaitEndsTheRunQuietly) {
    store.workspacesAnswer = [] { return false; };
    signIn();
    bool signedOut = false;
    auto task = session.loadWorkspaceSession();
    // After the second load the user signs out; the next check ends the run.
    store.workspacesAnswer = [&] {
        if (store.count("loadWorkspaces") == 2) {
            store.user.set(ShellStore::UserInfoState::notRequested());
            signedOut = true;
        }
        return false;
    };
    nuvlo::testing::runTask(std::move(task), &clock, 100ms);
    EXPECT_TRUE(signedOut);
    EXPECT_EQ(store.count("loadWorkspaces"), 2);
    EXPECT_EQ(store.count("logout"), 0);
}

TEST_F(ShellSessionTest, SignInReportsTheUserAndAsksForPermissionUnlessOnboarding) {
    store.serviceWorkspaces = {workspace("w-a")};
    screenReadable = false;
    session.start();
    settle();
    ASSERT_TRUE(session.isOnboarding());
    windows.opened.clear();
    signIn();
    EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return session.runningTasks() == 0; }));
    EXPECT_EQ(telemetry.events.back(), "identify u-1 Ada");
    EXPECT_EQ(telemetry.crashUser, "u-1");
    EXPECT_EQ(telemetry.username(), "Ada");
    EXPECT_EQ(windows.opened, std::vector<std::string>{});  // onboarding drives the permission window

    // Signing out reports the known name.
    store.user.set(ShellStore::UserInfoState::notRequested());
    EXPECT_EQ(telemetry.events.back(), "LOG_OUT Ada");
    EXPECT_EQ(telemetry.crashUser, std::nullopt);
    settle();
    // In the background the onboarding window does not come back.
    windows.active = false;
    windows.opened.clear();
    store.user.set(ShellStore::UserInfoState::failed(std::nullopt, offline()));
    settle();
    EXPECT_EQ(windows.opened, std::vector<std::string>{});
    // Loading is no reaction.
    const auto events = telemetry.events.size();
    store.user.set(ShellStore::UserInfoState::isLoading());
    EXPECT_EQ(telemetry.events.size(), events);
}

TEST_F(ShellSessionTest, APermissionWindowOpensAfterASignInOutsideOnboarding) {
    store.serviceWorkspaces = {workspace("w-a")};
    screenReadable = false;
    session.userInfoDidChange(ShellStore::UserInfoState::loaded(user("u-1", "Ada")));
    store.user.set(ShellStore::UserInfoState::loaded(user("u-1", "Ada")));
    EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return session.runningTasks() == 0; }));
    EXPECT_EQ(std::count(windows.opened.begin(), windows.opened.end(), "permissionRequest"), 1);
}

TEST_F(ShellSessionTest, TheCaptureHotkeyNeedsLoadedStatePermissionAndWorkspaceAndSignedOutShowsTheOnboarding) {
    // Loading: nothing.
    session.handleCaptureKeydown();
    settle();
    EXPECT_EQ(windows.captures, 0);
    EXPECT_TRUE(windows.opened.empty());

    // Signed out (the load failed, or ended without a user): the onboarding comes back, so a user
    // who closed it finds the program again; still no capture.
    for (const auto& signedOut : {ShellStore::UserInfoState::failed(std::nullopt, offline()),
                                  ShellStore::UserInfoState::loaded(std::optional<nuvlo::core::UserInfo>())}) {
        store.user.set(signedOut);
        windows.opened.clear();
        session.handleCaptureKeydown();
        settle();
        EXPECT_EQ(windows.captures, 0);
        EXPECT_EQ(windows.opened, (std::vector<std::string>{"onboarding"}));
    }
    windows.opened.clear();

    store.serviceWorkspaces = {workspace("w-a")};
    signIn();
    runBootstrap();
    nuvlo::testing::runTask(permissions.refresh());
    session.handleCaptureKeydown();
    EXPECT_EQ(windows.captures, 0);  // on the next turn
    settle();
    EXPECT_EQ(windows.captures, 1);

    screenReadable = false;
    nuvlo::testing::runTask(permissions.refresh());
    session.handleCaptureKeydown();
    settle();
    EXPECT_EQ(windows.captures, 1);
    EXPECT_EQ(windows.opened.back(), "permissionRequest");
}

TEST_F(ShellSessionTest, AnotherStartShowsTheCaptureQueueSignedInAndTheOnboardingSignedOut) {
    struct Case {
        const char* name;
        ShellStore::UserInfoState user;
        std::string_view window;
    };
    const Case cases[] = {
        {"signed in", ShellStore::UserInfoState::loaded(user("u-1", "Ada")), kAISessionWindow},
        {"still loading a kept sign-in", ShellStore::UserInfoState::isLoading(), kAISessionWindow},
        {"loaded without a user", ShellStore::UserInfoState::loaded(std::optional<UserInfo>()), kOnboardingWindow},
        {"the load failed", ShellStore::UserInfoState::failed(std::nullopt, offline()), kOnboardingWindow},
    };
    for (const Case& c : cases) {
        store.user.set(c.user);
        windows.opened.clear();
        EXPECT_EQ(session.showProgram(), c.window) << c.name;
        EXPECT_EQ(windows.opened, std::vector<std::string>{std::string(c.window)}) << c.name;
        EXPECT_EQ(windows.captures, 0) << c.name;
    }
}

TEST_F(ShellSessionTest, EveryConnectionStartsTheConversationOfTheCurrentWorkspace) {
    session.start();
    settle();
    // No current workspace: nothing, and nothing later for that connection.
    store.socket.set(AISocketStatus::connected);
    settle();
    EXPECT_EQ(store.count("loadAIAgents"), 0);

    store.serviceWorkspaces = {workspace("w-a")};
    signIn();
    EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return session.runningTasks() == 0; }));
    store.calls.clear();
    for (const AISocketStatus status : {AISocketStatus::connected, AISocketStatus::reconnecting, AISocketStatus::connected,
                                        AISocketStatus::error, AISocketStatus::connected}) {
        store.socket.set(status);
    }
    EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return session.runningTasks() == 0; }));
    EXPECT_EQ(store.count("loadAIAgents"), 3);
    EXPECT_EQ(store.count("startAIConversation w-a member-of-w-a agent-7 w-a-personal"), 3);
    EXPECT_EQ(store.count("refreshAIConversation agent-7"), 3);
}

TEST_F(ShellSessionTest, WithoutACurrentGroupTheConversationWaitsOnceThenSkips) {
    store.serviceWorkspaces = {workspace("w-a")};
    store.workspacesState = FakeStore::WorkspacesState::loaded({store.serviceWorkspaces, std::nullopt});
    settings.setLastWorkspaceID("w-a");
    const auto started = clock.now();
    nuvlo::testing::runTask(session.startAIConversation(workspace("w-a")), &clock, 100ms);
    EXPECT_GE(clock.now() - started, 2s);
    EXPECT_EQ(store.count("loadAIAgents"), 1);
    EXPECT_EQ(store.calls.size(), 1u);
}

TEST_F(ShellSessionTest, TheRefreshTimerReloadsSilentlyEvery900Seconds) {
    session.start();
    settle();
    clock.advance(899s);
    EXPECT_EQ(store.count("loadWorkspaces(silent)"), 0);
    clock.advance(1s);
    clock.advance(900s);
    EXPECT_EQ(store.count("loadWorkspaces(silent)"), 2);
}

TEST_F(ShellSessionTest, NoWorkspaceAfterALoadedListSignsOutAsSandboxInDebugBuilds) {
    // The creation succeeds yet the list stays empty: the user has no workspace to work in.
    store.createAddsNothing = true;
    for (const auto& [applicationID, logout] : {std::pair{"org.nuvlo.Capture", "logout"}, std::pair{"org.nuvlo.Capture.Debug", "logout(sandbox)"},
                                               std::pair{"org.nuvlo.Capture.debug", "logout"}}) {
        SCOPED_TRACE(applicationID);
        store.calls.clear();
        ShellSession run{{store, settings, permissions, windows, telemetry, clock, "agent-7", applicationID}};
        signIn();
        nuvlo::testing::runTask(run.loadWorkspaceSession(), &clock, 100ms);
        EXPECT_EQ(store.calls.back(), logout);
    }
}

}  // namespace
