#pragma once

// The workspace store as the application shell sees it. Besides passing calls through, it reads
// the sign-in kept in the keyring before the first user load of the run, so a user who signed in
// on an earlier run is signed in again without a browser.

#include <memory>

#include "Nuvlo_Capture/Shell/ShellStore.h"

namespace nuvlo::store {
class NuvloStore;
}

namespace nuvlo::capture {

class NuvloShellStore final : public ShellStore {
public:
    // `store` must outlive the adapter.
    explicit NuvloShellStore(store::NuvloStore& store);
    ~NuvloShellStore() override;

    const UserInfoState& userInfo() const override;
    const WorkspacesState& allWorkspaces() const override;
    std::map<std::string, core::WorkspaceData> workspaces() const override;
    std::optional<MemoryGroupsState> memoryGroups(const std::string& workspaceID) const override;

    [[nodiscard]] runtime::Subscription subscribeUserInfo(std::function<void(const UserInfoState&)> subscriber) override;
    [[nodiscard]] runtime::Subscription subscribeAISocketStatus(std::function<void(AISocketStatus)> subscriber) override;
    [[nodiscard]] runtime::Subscription subscribeChanges(std::function<void()> subscriber) override;

    QCoro::Task<void> loadUserInfo() override;
    QCoro::Task<void> loadWorkspaces(bool silent) override;
    QCoro::Task<void> createWorkspace(std::string name, std::string userID, std::string userName, std::string logo) override;
    QCoro::Task<void> joinRoom(core::WorkspaceData workspace) override;
    QCoro::Task<void> subscribeWorkspaces() override;
    QCoro::Task<void> loadWorkspaceMemoryGroups(std::string workspaceID, bool silent) override;
    void connectAIAgentSocket(bool force, bool log) override;
    void logout(bool isSandbox) override;
    QCoro::Task<void> loadAIAgents() override;
    QCoro::Task<void> startAIConversationPublishingError(std::string workspaceID, std::string memberID, std::string agentConfigID,
                                                          std::vector<core::GroupData> groups) override;
    QCoro::Task<void> refreshAIConversationMessagesPublishingError(std::string agentConfigID) override;

    // Whether the keyring has been read in this run.
    bool hasRestoredSignIn() const noexcept { return restored_; }

private:
    store::NuvloStore& store_;
    bool restored_ = false;
};

}  // namespace nuvlo::capture
