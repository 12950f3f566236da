#pragma once

// The application's start-up and its reactions to what happens while it runs: the first user
// load, the workspace bootstrap after each sign-in (workspace list, a first workspace for a new
// user, the current workspace and group, the AI socket), the sign-in and sign-out reactions, the
// capture hotkey, the AI socket's connections and the periodic workspace refresh.
//
// The bootstrap waits and retries while the service has not delivered the workspaces or the
// groups (every 2 seconds, 10 times). Running out of retries ends the run quietly with the user
// still signed in: a network that is down is no reason to drop the user's sign-in. Only the store
// signs out on its own, when the service rejects the current token.

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "NuvloRuntime/Clock.h"
#include "NuvloRuntime/Published.h"
#include "NuvloRuntime/TimerHandle.h"
#include "Nuvlo_Capture/Shell/ShellStore.h"

class QObject;

namespace nuvlo::capture {

class AppSettings;
class PermissionStore;
class ShellTelemetry;
class ShellWindows;

class ShellSession {
public:
    static constexpr std::chrono::seconds kRetryWait{2};
    static constexpr int kRetries = 10;
    static constexpr std::chrono::seconds kGroupWait{2};
    static constexpr std::chrono::seconds kRefreshInterval{900};

    struct Dependencies {
        ShellStore& store;
        AppSettings& settings;
        PermissionStore& permissions;
        ShellWindows& windows;
        ShellTelemetry& telemetry;
        runtime::Clock& clock;
        std::string agentConfigID;
        // Sign-outs the shell starts itself unregister push as a sandbox build when it has "Debug".
        std::string applicationID;
    };

    explicit ShellSession(Dependencies dependencies);
    ~ShellSession();
    ShellSession(const ShellSession&) = delete;
    ShellSession& operator=(const ShellSession&) = delete;

    // Subscribes to the store (once for the run), starts the refresh timer and the first user load.
    void start();

    QCoro::Task<void> loadUserAtStart();
    QCoro::Task<void> loadWorkspaceSession();

    void userInfoDidChange(const ShellStore::UserInfoState& userInfo);
    void didSignIn(const core::UserInfo& userInfo);
    void didSignOut();
    QCoro::Task<void> requestPermissionIfNeeded();
    void handleCaptureKeydown();
    void aiSocketStatusDidChange(AISocketStatus status);
    QCoro::Task<void> startAIConversation(core::WorkspaceData workspace);
    QCoro::Task<void> refreshWorkspaces();

    // User, workspace list or the current workspace's memory groups not loaded.
    bool isLoading() const;
    // The remembered workspace when the store has it.
    std::optional<core::WorkspaceData> currentWorkspace() const;
    // The remembered group among the current workspace's loaded memory groups (team, then personal).
    std::optional<core::GroupData> currentGroup() const;

    bool isOnboarding() const noexcept { return isOnboarding_; }
    // Tasks this session started that have not ended; whoever destroys it waits for them.
    int runningTasks() const noexcept { return *runningTasks_; }

private:
    void startTask(QCoro::Task<void> task);
    void onNextTurn(std::function<void()> work);
    void logOut();
    bool userLoaded() const;

    Dependencies deps_;
    std::unique_ptr<QObject> context_;
    std::shared_ptr<int> runningTasks_ = std::make_shared<int>(0);
    bool isOnboarding_ = false;
    runtime::Subscription userInfoSubscription_;
    runtime::Subscription aiSocketSubscription_;
    runtime::TimerHandle refreshTimer_;
};

}  // namespace nuvlo::capture
