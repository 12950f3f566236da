#pragma once

// The application's start-up and its reactions to what happens while it runs: the first user
// load, the workspace bootstrap after each sign-in (workspace list, a first workspace for a new
// user, the current workspace and group, the AI socket), the sign-in and sign-out reactions, the
// capture hotkey, the AI socket's connections and the periodic workspace refresh.
//
// The bootstrap waits and retries while the service has not delivered the workspaces or the
// groups (every 2 seconds, 10 times). Running out of retries (or failing to create a new user's
// first workspace) keeps the user signed in: a network that is down is no reason to drop the
// user's sign-in. The whole bootstrap then starts again later, with a growing wait (5 s doubling
// up to 5 minutes), or at once when the machine wakes or the network returns; meanwhile
// `captureUnavailable` says why capture cannot start. Only the store signs out on its own, when
// the service rejects the current token.

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
    static constexpr std::chrono::seconds kFirstRestartWait{5};
    static constexpr std::chrono::seconds kLongestRestartWait{300};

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
    // Another start of the program while it runs: the user looks for it, so its window shows (the
    // capture queue when signed in, the onboarding when signed out). The identifier of the window
    // opened.
    std::string_view showProgram();
    void aiSocketStatusDidChange(AISocketStatus status);
    QCoro::Task<void> startAIConversation(core::WorkspaceData workspace);
    QCoro::Task<void> refreshWorkspaces();
    // The machine woke or the network came back: a bootstrap waiting to start again starts now.
    void restartBootstrapNow();

    // Why capture cannot start while the user is signed in; empty while it can (or still loads).
    runtime::Published<std::string> captureUnavailable;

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
    // The bootstrap stopped short of a usable workspace and group: try it all again later.
    void scheduleBootstrapRestart(std::string reason);

    Dependencies deps_;
    std::unique_ptr<QObject> context_;
    std::shared_ptr<int> runningTasks_ = std::make_shared<int>(0);
    bool isOnboarding_ = false;
    runtime::Subscription userInfoSubscription_;
    runtime::Subscription aiSocketSubscription_;
    runtime::TimerHandle refreshTimer_;
    runtime::TimerHandle restartTimer_;
    bool restartPending_ = false;
    int restarts_ = 0;
};

}  // namespace nuvlo::capture
