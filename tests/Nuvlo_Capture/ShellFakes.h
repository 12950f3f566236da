#pragma once

// Stand-ins for what the shell talks to: the store (scripted answers, a log of calls), the
// windows and the analytics client.

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Shell/ShellStore.h"
#include "Nuvlo_Capture/Shell/ShellTelemetry.h"
#include "Nuvlo_Capture/Shell/ShellWindows.h"

namespace nuvlo::capture::testing {

using nuvlo::core::GroupData;
using nuvlo::core::UserInfo;
using nuvlo::core::WorkspaceData;
using nuvlo::core::WorkspaceMemoryGroupsData;
using orvane::essentials::LoadableError;

inline UserInfo user(std::string id, std::string name) {
    UserInfo info;
    info.user.id = std::move(id);
    info.user.name = std::move(name);
    info.user.email = "someone@example.com";
    return info;
}

inline WorkspaceData workspace(std::string id) {
    WorkspaceData data;
    data.workspaceID = std::move(id);
    data.name = "Workspace " + data.workspaceID;
    data.userMemberInfo.memberID = "member-of-" + data.workspaceID;
    return data;
}

inline WorkspaceMemoryGroupsData memoryGroups(const std::string& workspaceID) {
    WorkspaceMemoryGroupsData groups;
    groups.team.groupID = workspaceID + "-team";
    groups.personal.groupID = workspaceID + "-personal";
    return groups;
}

inline LoadableError offline() { return LoadableError::unexpected(std::runtime_error("The network connection was lost.")); }

// The store as the shell sees it, with scripted answers and a log of the calls.
class FakeStore final : public ShellStore {
public:
    nuvlo::runtime::Published<UserInfoState> user;
    WorkspacesState workspacesState;
    std::map<std::string, MemoryGroupsState> groups;
    nuvlo::runtime::Published<AISocketStatus> socket{AISocketStatus::disconnected};
    nuvlo::runtime::ChangeSignal changed;

    // What the service answers; each returns whether that load succeeds this time.
    std::function<bool()> userAnswers = [] { return false; };
    std::function<bool()> workspacesAnswer = [] { return true; };
    std::vector<WorkspaceData> serviceWorkspaces;
    std::function<bool(const std::string&)> groupsAnswer = [](const std::string&) { return true; };
    bool createFails = false;
    bool createAddsNothing = false;

    std::vector<std::string> calls;
    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }

    const UserInfoState& userInfo() const override { return user.get(); }
    const WorkspacesState& allWorkspaces() const override { return workspacesState; }
    std::map<std::string, WorkspaceData> workspaces() const override {
        std::map<std::string, WorkspaceData> map;
        if (workspacesState.state() == orvane::essentials::LoadableState::loaded) {
            for (const auto& item : workspacesState.data()->items) map[item.workspaceID] = item;
        }
        return map;
    }
    std::optional<MemoryGroupsState> memoryGroups(const std::string& id) const override {
        const auto found = groups.find(id);
        if (found == groups.end()) return std::nullopt;
        return found->second;
    }
    nuvlo::runtime::Subscription subscribeUserInfo(std::function<void(const UserInfoState&)> subscriber) override {
        return user.subscribe(std::move(subscriber));
    }
    nuvlo::runtime::Subscription subscribeAISocketStatus(std::function<void(AISocketStatus)> subscriber) override {
        return socket.subscribe([subscriber](const AISocketStatus& status) { subscriber(status); });
    }
    nuvlo::runtime::Subscription subscribeChanges(std::function<void()> subscriber) override { return changed.subscribe(std::move(subscriber)); }

    QCoro::Task<void> loadUserInfo() override {
        calls.push_back("loadUserInfo");
        if (userAnswers()) {
            user.set(UserInfoState::loaded(nuvlo::capture::testing::user("u-1", "Ada")));
        } else {
            user.set(UserInfoState::failed(std::nullopt, offline()));
        }
        co_return;
    }
    QCoro::Task<void> loadWorkspaces(bool silent) override {
        calls.push_back(silent ? "loadWorkspaces(silent)" : "loadWorkspaces");
        if (workspacesAnswer()) {
            workspacesState = WorkspacesState::loaded({serviceWorkspaces, std::nullopt});
        } else {
            workspacesState = WorkspacesState::failed(std::nullopt, offline());
        }
        co_return;
    }
    QCoro::Task<void> createWorkspace(std::string name, std::string userID, std::string userName, std::string logo) override {
        calls.push_back("createWorkspace " + name + " " + userID + " " + userName + " [" + logo + "]");
        if (createFails) throw std::runtime_error("offline");
        if (createAddsNothing) co_return;
        serviceWorkspaces.push_back(workspace("created"));
        workspacesState = WorkspacesState::loaded({serviceWorkspaces, std::nullopt});
        co_return;
    }
    QCoro::Task<void> joinRoom(WorkspaceData data) override {
        calls.push_back("joinRoom " + data.workspaceID);
        co_return;
    }
    QCoro::Task<void> subscribeWorkspaces() override {
        calls.push_back("subscribeWorkspaces");
        co_return;
    }
    QCoro::Task<void> loadWorkspaceMemoryGroups(std::string id, bool) override {
        calls.push_back("loadWorkspaceMemoryGroups " + id);
        groups[id] = groupsAnswer(id) ? MemoryGroupsState::loaded(nuvlo::capture::testing::memoryGroups(id)) : MemoryGroupsState::failed(std::nullopt, offline());
        co_return;
    }
    void connectAIAgentSocket(bool force, bool log) override {
        calls.push_back(std::string("connectAIAgentSocket ") + (force ? "force" : "-") + (log ? " log" : " -"));
    }
    void logout(bool isSandbox) override {
        calls.push_back(isSandbox ? "logout(sandbox)" : "logout");
        user.set(UserInfoState::notRequested());
    }
    QCoro::Task<void> loadAIAgents() override {
        calls.push_back("loadAIAgents");
        co_return;
    }
    QCoro::Task<void> startAIConversationPublishingError(std::string workspaceID, std::string memberID, std::string agent,
                                                          std::vector<GroupData> with) override {
        calls.push_back("startAIConversation " + workspaceID + " " + memberID + " " + agent + " " + (with.empty() ? "" : with[0].groupID));
        co_return;
    }
    QCoro::Task<void> refreshAIConversationMessagesPublishingError(std::string agent) override {
        calls.push_back("refreshAIConversation " + agent);
        co_return;
    }
};

class FakeWindows final : public ShellWindows {
public:
    std::vector<std::string> opened;
    std::vector<std::vector<std::string>> closed;
    bool active = true;
    // As on a desktop where the closed windows held the focus: the program is no longer active.
    bool closingDeactivates = false;
    int captures = 0;
    void open(std::string_view id) override { opened.emplace_back(id); }
    void closeWindows(const std::vector<std::string>& except) override {
        closed.push_back(except);
        if (closingDeactivates) active = false;
    }
    bool isApplicationActive() const override { return active; }
    void startCapture() override { ++captures; }
};

class RecordingTelemetry final : public ShellTelemetry {
public:
    std::vector<std::string> events;
    std::optional<std::string> crashUser;
    void track(const std::string& event, const boost::json::object& payload) override {
        events.push_back(event + " " + std::string(payload.at("username").as_string()));
    }
    void identify(const std::string& id, const std::optional<std::string>&, const std::string& name) override {
        events.push_back("identify " + id + " " + name);
    }
    void setCrashReportUser(const std::optional<std::string>& id) override { crashUser = id; }
};

}  // namespace nuvlo::capture::testing
