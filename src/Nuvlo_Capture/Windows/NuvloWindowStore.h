#pragma once

// The windows' view of the real workspace store.

#include "Nuvlo_Capture/Windows/WindowStore.h"

namespace nuvlo::auth {
class NuvloAuthHelper;
}

namespace nuvlo::store {
class NuvloStore;
}

namespace nuvlo::capture {

class NuvloWindowStore final : public WindowStore {
public:
    // `agentConfigID` names the AI agent whose conversation follows the capture destination;
    // `authHelper` is the store's browser sign-in (NuvloAuthHelper::shared() when null).
    NuvloWindowStore(store::NuvloStore& store, std::string agentConfigID, auth::NuvloAuthHelper* authHelper = nullptr)
        : store_(store), agentConfigID_(std::move(agentConfigID)), authHelper_(authHelper) {}

    UserInfoState userInfo() const override;
    WorkspacesState allWorkspaces() const override;
    std::optional<MemoryGroupsState> memoryGroups(const std::string& workspaceID) const override;
    runtime::Subscription subscribeChanges(std::function<void()> subscriber) override;

    QCoro::Task<void> loginViaBrowser(std::string scheme) override;
    void cancelBrowserSignIn() override;
    void logout(bool isSandbox) override;
    bool signedOutByService() const override;
    QCoro::Task<void> loadWorkspaces(bool silent) override;
    QCoro::Task<void> loadWorkspaceMemoryGroups(std::string workspaceID, bool silent) override;
    QCoro::Task<void> joinRoom(core::WorkspaceData workspace) override;
    QCoro::Task<void> leaveRoom(core::WorkspaceData workspace) override;
    QCoro::Task<void> restartAIConversation(std::string workspaceID, std::string memberID,
                                            std::vector<core::GroupData> groups) override;

private:
    store::NuvloStore& store_;
    std::string agentConfigID_;
    auth::NuvloAuthHelper* authHelper_;
};

}  // namespace nuvlo::capture
