#include "Nuvlo_Capture/Windows/NuvloWindowStore.h"

#include "NuvloStore/Store/ServiceSignOut.h"

#include "NuvloAuth/NuvloAuthHelper.h"
#include "NuvloStore/Store/NuvloStore.h"

namespace nuvlo::capture {

WindowStore::UserInfoState NuvloWindowStore::userInfo() const { return store_.userInfo.get(); }

WindowStore::WorkspacesState NuvloWindowStore::allWorkspaces() const { return store_.allWorkspaces.get(); }

std::optional<WindowStore::MemoryGroupsState> NuvloWindowStore::memoryGroups(const std::string& workspaceID) const {
    const auto& all = store_.workspacesMemoryGroups.get();
    const auto found = all.find(workspaceID);
    if (found == all.end()) return std::nullopt;
    return found->second;
}

runtime::Subscription NuvloWindowStore::subscribeChanges(std::function<void()> subscriber) {
    return store_.changed.subscribe(std::move(subscriber));
}

QCoro::Task<void> NuvloWindowStore::loginViaBrowser(std::string scheme) {
    auto signingIn = store_.loginViaBrowser(std::move(scheme));
    co_await std::move(signingIn);
}

void NuvloWindowStore::cancelBrowserSignIn() { (authHelper_ ? *authHelper_ : auth::NuvloAuthHelper::shared()).cancel(); }

void NuvloWindowStore::logout(bool isSandbox) { store_.logout(isSandbox); }
bool NuvloWindowStore::signedOutByService() const { return store::signedOutByService(store_); }

QCoro::Task<void> NuvloWindowStore::loadWorkspaces(bool silent) {
    auto loading = store_.loadWorkspaces(silent);
    co_await std::move(loading);
}

QCoro::Task<void> NuvloWindowStore::loadWorkspaceMemoryGroups(std::string workspaceID, bool silent) {
    auto loading = store_.loadWorkspaceMemoryGroups(std::move(workspaceID), silent);
    co_await std::move(loading);
}

QCoro::Task<void> NuvloWindowStore::joinRoom(core::WorkspaceData workspace) {
    auto joining = store_.joinRoom(std::move(workspace));
    co_await std::move(joining);
}

QCoro::Task<void> NuvloWindowStore::leaveRoom(core::WorkspaceData workspace) {
    auto leaving = store_.leaveRoom(std::move(workspace));
    co_await std::move(leaving);
}

QCoro::Task<void> NuvloWindowStore::restartAIConversation(std::string workspaceID, std::string memberID,
                                                          std::vector<core::GroupData> groups) {
    const std::string agent = agentConfigID_;
    store_.aiAgentState.modify([&](store::AIAgentState& state) {
        state.conversationMessages[agent] = orvane::essentials::Loadable<std::vector<store::NuvloStore::AIMessage>>::loaded({});
    });
    auto starting = store_.startAIConversation(std::move(workspaceID), std::move(memberID), agent, std::move(groups));
    co_await std::move(starting);
    store_.aiAgentState.modify([&](store::AIAgentState& state) {
        const auto found = state.conversationMessages.find(agent);
        if (found != state.conversationMessages.end()) found->second.setIsLoading();
    });
    auto loading = store_.loadAIConversationMessagesPublishingError(agent, store::NuvloStore::LoadMoreOption::refresh(), false);
    co_await std::move(loading);
}

}  // namespace nuvlo::capture
