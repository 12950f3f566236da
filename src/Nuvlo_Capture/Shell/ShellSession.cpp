#include "Nuvlo_Capture/Shell/ShellSession.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "Nuvlo_Capture/App/AppWindow.h"
#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Shell/PermissionStore.h"
#include "Nuvlo_Capture/Shell/ShellTelemetry.h"
#include "Nuvlo_Capture/Shell/ShellWindows.h"

namespace nuvlo::capture {

namespace {

using orvane::essentials::LoadableState;

}  // namespace

ShellSession::ShellSession(Dependencies dependencies) : deps_(std::move(dependencies)), context_(std::make_unique<QObject>()) {}

ShellSession::~ShellSession() = default;

void ShellSession::start() {
    userInfoSubscription_ = deps_.store.subscribeUserInfo([this](const ShellStore::UserInfoState& userInfo) { userInfoDidChange(userInfo); });
    aiSocketSubscription_ = deps_.store.subscribeAISocketStatus([this](AISocketStatus status) { aiSocketStatusDidChange(status); });
    refreshTimer_ = deps_.clock.scheduleRepeating(kRefreshInterval, [this] { startTask(refreshWorkspaces()); });
    startTask(loadUserAtStart());
}

void ShellSession::startTask(QCoro::Task<void> task) {
    ++*runningTasks_;
    [](QCoro::Task<void> running, std::shared_ptr<int> count) -> QCoro::Task<void> {
        try {
            co_await running;
        } catch (...) {
            // The store publishes the failures of its actions; the shell reacts to states only.
        }
        --*count;
    }(std::move(task), runningTasks_);
}

void ShellSession::onNextTurn(std::function<void()> work) { QTimer::singleShot(0, context_.get(), std::move(work)); }

bool ShellSession::userLoaded() const { return deps_.store.userInfo().state() == LoadableState::loaded; }

void ShellSession::logOut() { deps_.store.logout(deps_.applicationID.find("Debug") != std::string::npos); }

// ----- Start-up -----

QCoro::Task<void> ShellSession::loadUserAtStart() {
    if (userLoaded()) co_return;
    co_await deps_.store.loadUserInfo();
    if (userLoaded()) co_return;
    deps_.windows.open(kOnboardingWindow);
    isOnboarding_ = true;
}

QCoro::Task<void> ShellSession::loadWorkspaceSession() {
    // Stage 1: the workspace list.
    co_await deps_.store.loadWorkspaces(false);
    for (int retries = 0;; ++retries) {
        if (deps_.store.allWorkspaces().state() == LoadableState::loaded) break;
        if (!userLoaded()) co_return;
        if (retries == kRetries) {
            scheduleBootstrapRestart("Can't load your workspaces. Retrying...");
            co_return;
        }
        co_await runtime::sleepFor(deps_.clock, kRetryWait);
        co_await deps_.store.loadWorkspaces(false);
    }
    const auto& page = deps_.store.allWorkspaces().data();
    if (!page || page->items.empty()) {
        const auto& user = deps_.store.userInfo().data();
        if (!user || !*user) co_return;
        const core::UserInfo::UserData me = (*user)->user;
        bool failed = false;
        try {
            QCoro::Task<void> creating = deps_.store.createWorkspace(me.name + "'s Workspace", me.id, me.name, "");
            co_await creating;
        } catch (...) {
            // Published by the store; like a failed load it leaves the user signed in.
            failed = true;
        }
        if (failed) {
            if (userLoaded()) scheduleBootstrapRestart("Can't create your first workspace. Retrying...");
            co_return;
        }
    }

    // Stage 2: the current workspace.
    const std::map<std::string, core::WorkspaceData> workspaces = deps_.store.workspaces();
    if (workspaces.empty()) {
        logOut();
        co_return;
    }
    auto chosen = workspaces.find(deps_.settings.lastWorkspaceID().value_or(""));
    if (chosen == workspaces.end()) chosen = workspaces.begin();
    const core::WorkspaceData workspace = chosen->second;
    deps_.settings.setLastWorkspaceID(workspace.workspaceID);
    co_await deps_.store.joinRoom(workspace);
    co_await deps_.store.subscribeWorkspaces();
    co_await deps_.store.loadWorkspaceMemoryGroups(workspace.workspaceID, false);

    // Stage 3: the current group.
    for (int retries = 0;; ++retries) {
        const auto groups = deps_.store.memoryGroups(workspace.workspaceID);
        if (groups && groups->state() == LoadableState::loaded && groups->data()) {
            const core::WorkspaceMemoryGroupsData& memory = *groups->data();
            const auto last = deps_.settings.lastGroupID();
            const core::GroupData& group = (last && *last == memory.team.groupID && *last != memory.personal.groupID) ? memory.team : memory.personal;
            deps_.settings.setLastGroupID(group.groupID);
            deps_.store.connectAIAgentSocket(false, true);
            restarts_ = 0;
            captureUnavailable.set({});
            co_return;
        }
        if (!userLoaded()) co_return;
        if (retries == kRetries) {
            scheduleBootstrapRestart("Can't load your workspace's groups. Retrying...");
            co_return;
        }
        co_await runtime::sleepFor(deps_.clock, kRetryWait);
        co_await deps_.store.loadWorkspaceMemoryGroups(workspace.workspaceID, false);
    }
}

void ShellSession::scheduleBootstrapRestart(std::string reason) {
    const auto wait = std::min<std::chrono::seconds>(kFirstRestartWait * (1 << std::min(restarts_, 8)), kLongestRestartWait);
    ++restarts_;
    captureUnavailable.set(std::move(reason));
    restartPending_ = true;
    restartTimer_ = deps_.clock.schedule(wait, [this] {
        restartPending_ = false;
        if (userLoaded()) startTask(loadWorkspaceSession());
    });
}

void ShellSession::restartBootstrapNow() {
    if (!restartPending_ || !userLoaded()) return;
    restartPending_ = false;
    restartTimer_.cancel();
    startTask(loadWorkspaceSession());
}

// ----- Reactions -----

void ShellSession::userInfoDidChange(const ShellStore::UserInfoState& userInfo) {
    if (userInfo.state() == LoadableState::isLoading) return;
    if (userInfo.state() == LoadableState::loaded && userInfo.data() && *userInfo.data()) {
        didSignIn(**userInfo.data());
        return;
    }
    didSignOut();
}

void ShellSession::didSignIn(const core::UserInfo& userInfo) {
    const auto& user = userInfo.user;
    deps_.telemetry.setUsername(user.name);
    deps_.telemetry.identify(user.id, user.email, user.name);
    deps_.telemetry.setCrashReportUser(user.id);
    startTask(loadWorkspaceSession());
    startTask(requestPermissionIfNeeded());
}

void ShellSession::didSignOut() {
    restartTimer_.cancel();
    restartPending_ = false;
    restarts_ = 0;
    captureUnavailable.set({});
    deps_.telemetry.track("LOG_OUT", {{"username", deps_.telemetry.usernameOrUnknown()}});
    deps_.telemetry.setUsername(std::nullopt);
    deps_.telemetry.setCrashReportUser(std::nullopt);
    // Whether the user was in the program is read before its windows close: closing the active
    // window (the settings, where a sign-out often starts) leaves the program without one.
    const bool wasActive = deps_.windows.isApplicationActive();
    deps_.windows.closeWindows({kOnboardingWindowTitle});
    onNextTurn([this, wasActive] {
        if (wasActive) deps_.windows.open(kOnboardingWindow);
    });
}

QCoro::Task<void> ShellSession::requestPermissionIfNeeded() {
    co_await deps_.permissions.refresh();
    if (isOnboarding_) co_return;
    if (!deps_.permissions.isScreenRecordingPermissionAllowed.get()) deps_.windows.open(kPermissionRequestWindow);
}

void ShellSession::handleCaptureKeydown() {
    // Signed out, the hotkey is how a user who closed the onboarding finds the program again.
    const auto& userInfo = deps_.store.userInfo();
    const bool signedIn = userInfo.state() == LoadableState::loaded && userInfo.data() && *userInfo.data();
    if (!signedIn && userInfo.state() != LoadableState::isLoading && userInfo.state() != LoadableState::notRequested) {
        deps_.windows.open(kOnboardingWindow);
        return;
    }
    if (isLoading()) return;
    if (!deps_.permissions.isScreenRecordingPermissionAllowed.get()) {
        deps_.windows.open(kPermissionRequestWindow);
        return;
    }
    if (!currentWorkspace()) return;
    onNextTurn([this] { deps_.windows.startCapture(); });
}

std::string_view ShellSession::showProgram() {
    const auto& userInfo = deps_.store.userInfo();
    const bool signedIn = userInfo.state() == LoadableState::loaded && userInfo.data() && *userInfo.data();
    const bool stillLoading = userInfo.state() == LoadableState::isLoading || userInfo.state() == LoadableState::notRequested;
    const bool signedOut = !signedIn && !stillLoading;
    // While the user still loads the queue opens: a kept sign-in is the common case, and a load
    // that fails brings the onboarding itself.
    const std::string_view window = signedOut ? kOnboardingWindow : kAISessionWindow;
    deps_.windows.open(window);
    return window;
}

void ShellSession::aiSocketStatusDidChange(AISocketStatus status) {
    auto workspace = currentWorkspace();
    if (!workspace || status != AISocketStatus::connected) return;
    startTask(startAIConversation(std::move(*workspace)));
}

QCoro::Task<void> ShellSession::startAIConversation(core::WorkspaceData workspace) {
    if (!currentGroup()) co_await runtime::sleepFor(deps_.clock, kGroupWait);
    co_await deps_.store.loadAIAgents();
    // The conversation takes exactly one group; without one this connection starts nothing.
    const auto group = currentGroup();
    if (!group) co_return;
    std::vector<core::GroupData> groups{*group};
    QCoro::Task<void> starting = deps_.store.startAIConversationPublishingError(workspace.workspaceID, workspace.userMemberInfo.memberID,
                                                                               deps_.agentConfigID, std::move(groups));
    co_await starting;
    QCoro::Task<void> refreshing = deps_.store.refreshAIConversationMessagesPublishingError(deps_.agentConfigID);
    co_await refreshing;
}

QCoro::Task<void> ShellSession::refreshWorkspaces() { co_await deps_.store.loadWorkspaces(true); }

// ----- Derived state -----

std::optional<core::WorkspaceData> ShellSession::currentWorkspace() const {
    const auto workspaces = deps_.store.workspaces();
    const auto found = workspaces.find(deps_.settings.lastWorkspaceID().value_or(""));
    if (found == workspaces.end()) return std::nullopt;
    return found->second;
}

std::optional<core::GroupData> ShellSession::currentGroup() const {
    const auto workspaceID = deps_.settings.lastWorkspaceID();
    if (!workspaceID) return std::nullopt;
    const auto groups = deps_.store.memoryGroups(*workspaceID);
    if (!groups || groups->state() != LoadableState::loaded || !groups->data()) return std::nullopt;
    const auto groupID = deps_.settings.lastGroupID();
    if (!groupID) return std::nullopt;
    const core::WorkspaceMemoryGroupsData& memory = *groups->data();
    if (memory.team.groupID == *groupID) return memory.team;
    if (memory.personal.groupID == *groupID) return memory.personal;
    return std::nullopt;
}

bool ShellSession::isLoading() const {
    if (!userLoaded()) return true;
    if (deps_.store.allWorkspaces().state() != LoadableState::loaded) return true;
    const auto workspace = currentWorkspace();
    const auto groups = deps_.store.memoryGroups(workspace ? workspace->workspaceID : std::string());
    return !groups || groups->state() != LoadableState::loaded;
}

}  // namespace nuvlo::capture
