#pragma once

// The part of the workspace store that the application shell calls: the state it reads and the
// actions it starts, nothing more. The store itself implements it through a thin adapter; tests
// implement it with a scripted fake. Loads publish their own failures in the store's error and
// never throw; createWorkspace throws the store's error.

#include <QCoroTask>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/Workspace/AnyStreamable.h"
#include "NuvloCore/Workspace/GroupData.h"
#include "NuvloCore/Workspace/UserInfo.h"
#include "NuvloCore/Workspace/WorkspaceData.h"
#include "NuvloRuntime/Published.h"
#include "OrvaneEssentials/Loadable.h"

namespace nuvlo::capture {

enum class AISocketStatus { connected, disconnected, reconnecting, error };

class ShellStore {
public:
    using UserInfoState = orvane::essentials::Loadable<std::optional<core::UserInfo>>;
    using WorkspacesState = orvane::essentials::Loadable<core::AnyStreamable<core::WorkspaceData>>;
    using MemoryGroupsState = orvane::essentials::Loadable<core::WorkspaceMemoryGroupsData>;

    virtual ~ShellStore() = default;

    virtual const UserInfoState& userInfo() const = 0;
    virtual const WorkspacesState& allWorkspaces() const = 0;
    // The loaded workspaces by ID; empty while no list is loaded.
    virtual std::map<std::string, core::WorkspaceData> workspaces() const = 0;
    virtual std::optional<MemoryGroupsState> memoryGroups(const std::string& workspaceID) const = 0;

    // Every new value of userInfo; the current one is not repeated on subscribing.
    [[nodiscard]] virtual runtime::Subscription subscribeUserInfo(std::function<void(const UserInfoState&)> subscriber) = 0;
    // Every status of the AI agent socket client the store holds.
    [[nodiscard]] virtual runtime::Subscription subscribeAISocketStatus(std::function<void(AISocketStatus)> subscriber) = 0;
    // Any change of the store.
    [[nodiscard]] virtual runtime::Subscription subscribeChanges(std::function<void()> subscriber) = 0;

    virtual QCoro::Task<void> loadUserInfo() = 0;
    virtual QCoro::Task<void> loadWorkspaces(bool silent) = 0;
    virtual QCoro::Task<void> createWorkspace(std::string name, std::string userID, std::string userName, std::string logo) = 0;
    virtual QCoro::Task<void> joinRoom(core::WorkspaceData workspace) = 0;
    virtual QCoro::Task<void> subscribeWorkspaces() = 0;
    virtual QCoro::Task<void> loadWorkspaceMemoryGroups(std::string workspaceID, bool silent) = 0;
    virtual void connectAIAgentSocket(bool force, bool log) = 0;
    virtual void logout(bool isSandbox) = 0;
    virtual QCoro::Task<void> loadAIAgents() = 0;
    virtual QCoro::Task<void> startAIConversationPublishingError(std::string workspaceID, std::string memberID,
                                                                  std::string agentConfigID, std::vector<core::GroupData> groups) = 0;
    // The newest page of the conversation, without marking it as loading first.
    virtual QCoro::Task<void> refreshAIConversationMessagesPublishingError(std::string agentConfigID) = 0;
};

}  // namespace nuvlo::capture
