/*
 * Forwards the shell's calls to a NuvloStore held by reference, so user, workspace and memory
 * group state stays in that store. Subscriptions register with the store itself, and the
 * asynchronous calls finish when the store's own task does. The one state kept here is whether the
 * sign-in was restored, which puts an extra step ahead of the first loadUserInfo.
 */
#include "Nuvlo_Capture/Program/NuvloShellStore.h"

#include <exception>

#include "NuvloRuntime/Logging.h"
#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketClient.h"
#include "NuvloStore/Store/NuvloStore.h"

namespace nuvlo::capture {

namespace {

AISocketStatus shellStatus(store::NuvloAIAgentSocketClient::Status status) {
    using Status = store::NuvloAIAgentSocketClient::Status;
    // Without a default label, compiler warnings can point out a status added later; a value
    // outside the four ends as an error.
    switch (status) {
        case Status::connected: return AISocketStatus::connected;
        case Status::disconnected: return AISocketStatus::disconnected;
        case Status::reconnecting: return AISocketStatus::reconnecting;
        case Status::error: return AISocketStatus::error;
    }
    return AISocketStatus::error;
}

}  // namespace

NuvloShellStore::NuvloShellStore(store::NuvloStore& store) : store_(store) {}

NuvloShellStore::~NuvloShellStore() = default;

const ShellStore::UserInfoState& NuvloShellStore::userInfo() const { return store_.userInfo.get(); }

const ShellStore::WorkspacesState& NuvloShellStore::allWorkspaces() const { return store_.allWorkspaces.get(); }

std::map<std::string, core::WorkspaceData> NuvloShellStore::workspaces() const { return store_.workspaces(); }

// Empty means the store has no entry for this workspace. An entry is returned as a copy, so later
// changes to the map do not reach the caller.
std::optional<ShellStore::MemoryGroupsState> NuvloShellStore::memoryGroups(const std::string& workspaceID) const {
    const auto& groups = store_.workspacesMemoryGroups.get();
    const auto found = groups.find(workspaceID);
    if (found == groups.end()) return std::nullopt;
    return found->second;
}

runtime::Subscription NuvloShellStore::subscribeUserInfo(std::function<void(const UserInfoState&)> subscriber) {
    return store_.userInfo.subscribe(std::move(subscriber));
}

runtime::Subscription NuvloShellStore::subscribeAISocketStatus(std::function<void(AISocketStatus)> subscriber) {
    // The wrapper owns the subscriber and converts the status at each call, so the shell needs no
    // socket client types.
    return store_.aiAgentSocket().subscribeStatus(
        [subscriber = std::move(subscriber)](const store::NuvloAIAgentSocketClient::Status& status) { subscriber(shellStatus(status)); });
}

runtime::Subscription NuvloShellStore::subscribeChanges(std::function<void()> subscriber) {
    return store_.changed.subscribe(std::move(subscriber));
}

QCoro::Task<void> NuvloShellStore::loadUserInfo() {
    if (!restored_) {
        // Set before the wait, so a second call made while the keyring is being read does not
        // start another read. A failed read is not tried again either.
        restored_ = true;
        try {
            co_await store_.restoreSignIn();
        } catch (const std::exception& failure) {
            // Without the keyring the user signs in again; the load below then reports the
            // missing sign-in as the store's own failure.
            runtime::logError(*runtime::logger("NuvloCapture"), failure, "reading the stored sign-in");
        }
    }
    // Outside the try block: an exception from the load reaches whoever awaits this task.
    co_await store_.loadUserInfo();
}

QCoro::Task<void> NuvloShellStore::loadWorkspaces(bool silent) { co_await store_.loadWorkspaces(silent); }

QCoro::Task<void> NuvloShellStore::createWorkspace(std::string name, std::string userID, std::string userName, std::string logo) {
    // The task stays in this coroutine's frame until it finishes. The workspace it yields is
    // dropped, as the shell's interface returns nothing here.
    QCoro::Task<core::WorkspaceData> creating = store_.createWorkspace(std::move(name), std::move(userID), std::move(userName), std::move(logo));
    co_await creating;
}

// Taken by value, so the frame owns the workspace while suspended and the caller's object may go.
QCoro::Task<void> NuvloShellStore::joinRoom(core::WorkspaceData workspace) {
    QCoro::Task<void> joining = store_.joinRoom(std::move(workspace));
    co_await joining;
}

QCoro::Task<void> NuvloShellStore::subscribeWorkspaces() { co_await store_.subscribeWorkspaces(); }

QCoro::Task<void> NuvloShellStore::loadWorkspaceMemoryGroups(std::string workspaceID, bool silent) {
    QCoro::Task<void> loading = store_.loadWorkspaceMemoryGroups(std::move(workspaceID), silent);
    co_await loading;
}

void NuvloShellStore::connectAIAgentSocket(bool force, bool log) { store_.connectAIAgentSocket(force, log); }

// Leaves restored_ alone: once the keyring was read, a loadUserInfo after logging out goes
// straight to the store's load.
void NuvloShellStore::logout(bool isSandbox) { store_.logout(isSandbox); }

QCoro::Task<void> NuvloShellStore::loadAIAgents() { co_await store_.loadAIAgents(); }

QCoro::Task<void> NuvloShellStore::startAIConversationPublishingError(std::string workspaceID, std::string memberID, std::string agentConfigID,
                                                                       std::vector<core::GroupData> groups) {
    QCoro::Task<void> starting =
        store_.startAIConversationPublishingError(std::move(workspaceID), std::move(memberID), std::move(agentConfigID), std::move(groups));
    co_await starting;
}

QCoro::Task<void> NuvloShellStore::refreshAIConversationMessagesPublishingError(std::string agentConfigID) {
    // Kept in the frame until the wait ends, so it stays valid even if the store takes it by
    // reference.
    const auto option = store::NuvloStore::LoadMoreOption::refresh();
    QCoro::Task<void> loading = store_.loadAIConversationMessagesPublishingError(std::move(agentConfigID), option, true);
    co_await loading;
}

}  // namespace nuvlo::capture
