#pragma once

// The part of the workspace store that the application's windows read and call: the signed-in
// user, the workspaces and their memory groups, sign-in and sign-out, the workspace room and the
// AI conversation of a capture destination. NuvloWindowStore implements it over the real store;
// tests script it. Loads publish their failures in the store's error and do not throw; the
// browser sign-in throws what failed.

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

class WindowStore {
public:
    using UserInfoState = orvane::essentials::Loadable<std::optional<core::UserInfo>>;
    using WorkspacesState = orvane::essentials::Loadable<core::AnyStreamable<core::WorkspaceData>>;
    using MemoryGroupsState = orvane::essentials::Loadable<core::WorkspaceMemoryGroupsData>;

    virtual ~WindowStore() = default;

    virtual UserInfoState userInfo() const = 0;
    virtual WorkspacesState allWorkspaces() const = 0;
    virtual std::optional<MemoryGroupsState> memoryGroups(const std::string& workspaceID) const = 0;
    // Any change of the store.
    [[nodiscard]] virtual runtime::Subscription subscribeChanges(std::function<void()> subscriber) = 0;

    // Runs the browser sign-in with the callback scheme, keeps the token and loads the user.
    virtual QCoro::Task<void> loginViaBrowser(std::string scheme) = 0;
    // Calls the pending browser sign-in off: its loginViaBrowser throws the browser session's
    // `cancelled` error and its callback is refused. Nothing when none is pending.
    virtual void cancelBrowserSignIn() = 0;
    virtual void logout(bool isSandbox) = 0;
    // Whether the last sign-out was the service's doing (the sign-in was no longer accepted).
    virtual bool signedOutByService() const { return false; }

    virtual QCoro::Task<void> loadWorkspaces(bool silent) = 0;
    virtual QCoro::Task<void> loadWorkspaceMemoryGroups(std::string workspaceID, bool silent) = 0;
    virtual QCoro::Task<void> joinRoom(core::WorkspaceData workspace) = 0;
    virtual QCoro::Task<void> leaveRoom(core::WorkspaceData workspace) = 0;
    // A fresh AI conversation of the agent in the workspace, talking about `groups` only: the
    // conversation's messages become an empty loaded list, the conversation is opened, and then
    // its newest page is loaded. Throws when the conversation cannot be opened (the messages stay
    // the empty list).
    virtual QCoro::Task<void> restartAIConversation(std::string workspaceID, std::string memberID,
                                                    std::vector<core::GroupData> groups) = 0;

    // The workspace of the list's data whose ID is `workspaceID`, if it is there.
    std::optional<core::WorkspaceData> workspace(const std::string& workspaceID) const;
    // The signed-in user, when the user's state is loaded and holds one.
    std::optional<core::UserInfo::UserData> signedInUser() const;
};

}  // namespace nuvlo::capture
