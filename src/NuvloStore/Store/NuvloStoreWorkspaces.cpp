// The signed-in user's workspaces: the list, creation, invitations and changes.

#include "NuvloRuntime/Clock.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/StoreRequests.h"
#include "OrvaneEssentials/Collections.h"

namespace nuvlo::store {

using API = NuvloWebAPI;
using core::WorkspaceData;

std::string NuvloStore::resolvedWorkspaceID(const std::optional<std::string>& workspaceID) const {
    const auto id = workspaceID ? workspaceID : currentWorkspaceID();
    if (!id) throw NuvloStoreError::invalidWorkspaceID(workspaceID);
    return *id;
}

QCoro::Task<void> NuvloStore::fetchWorkspaces(bool silent) {
    const auto generation = generation_;
    const core::UserInfo* user = signedInUser();
    if (!user) throw NuvloStoreError::unauthorized();
    if (!silent) allWorkspaces.set(Loadable<Page<WorkspaceData>>::isLoading(allWorkspaces.get().data()));
    Page<WorkspaceData> page;
    try {
        const API endpoint = API::ListWorkspaces{user->user.id};
        page = co_await detail::send<Page<WorkspaceData>>(webRepositoryClient_, endpoint);
    } catch (...) {
        ensureCurrent(generation);
        allWorkspaces.modify([failure = std::current_exception()](auto& value) { value.setFailed(failure); });
        throw;
    }
    ensureCurrent(generation);
    allWorkspaces.set(Loadable<Page<WorkspaceData>>::loaded(page));
    for (const auto& workspace : page.items) {
        if (!workspacesGroups.get().contains(workspace.workspaceID)) {
            workspacesGroups.modify([&](auto& all) { all.emplace(workspace.workspaceID, Loadable<core::WorkspaceGroupsData>{}); });
        }
        if (!workspaceThreadIDs.get().contains(workspace.workspaceID)) {
            workspaceThreadIDs.modify([&](auto& all) {
                all.emplace(workspace.workspaceID, Loadable<Page<std::string>>::loaded({{}, clock_.currentDate()}));
            });
        }
    }
}

QCoro::Task<void> NuvloStore::loadWorkspaces(bool silent) {
    const auto generation = generation_;
    try {
        co_await fetchWorkspaces(silent);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

QCoro::Task<WorkspaceData> NuvloStore::createWorkspace(std::string name, std::string userID, std::string userName,
                                                       std::string logo) {
    const auto generation = generation_;
    const API endpoint = API::CreateWorkspace{{std::move(name), std::move(userID), std::move(userName),
                                               CreateWorkspacePayload::WorkspaceType::team, std::move(logo)}};
    const auto answer = co_await detail::send<CreateWorkspaceResponseData>(webRepositoryClient_, endpoint);
    ensureCurrent(generation);
    const WorkspaceData created = answer.workspace;
    Page<WorkspaceData> list = allWorkspaces.get().data().value_or(Page<WorkspaceData>{{}, std::nullopt});
    list.items.push_back(created);
    allWorkspaces.set(Loadable<Page<WorkspaceData>>::loaded(std::move(list)));
    workspacesGroups.modify([&](auto& all) { all[created.workspaceID] = Loadable<core::WorkspaceGroupsData>{}; });
    setCurrentWorkspaceID(created.workspaceID);
    co_return created;
}

QCoro::Task<core::WorkspaceInvitationData> NuvloStore::createWorkspaceInvitation(
    std::optional<std::string> workspaceID) {
    const std::string id = resolvedWorkspaceID(workspaceID);
    const auto all = workspaces();
    const auto workspace = all.find(id);
    if (workspace == all.end()) throw NuvloStoreError::invalidWorkspaceID(workspaceID);
    const auto& member = workspace->second.userMemberInfo;
    const API endpoint = API::CreateWorkspaceInvitation{id, {id, member.memberID, member.role, {}, {}, false}};
    const auto answer = co_await detail::send<CreateWorkspaceInvitationResponseData>(webRepositoryClient_, endpoint);
    core::WorkspaceInvitationData invitation = answer.workspaceInvitation;
    co_return invitation;
}

QCoro::Task<std::vector<core::WorkspaceInvitationData>> NuvloStore::fetchWorkspaceInvitations(
    std::optional<std::string> workspaceID) {
    const API endpoint = API::GetWorkspaceInvitations{resolvedWorkspaceID(workspaceID)};
    auto invitations = co_await detail::send<std::vector<core::WorkspaceInvitationData>>(webRepositoryClient_, endpoint);
    co_return invitations;
}

QCoro::Task<void> NuvloStore::sendWorkspaceInvitations(std::string workspaceID, std::string invitationID,
                                                       std::string memberID, std::string url,
                                                       std::vector<std::string> sendTo) {
    const auto generation = generation_;
    try {
        const API endpoint = API::SendWorkspaceInvitations{std::move(workspaceID), std::move(invitationID),
                                                           {std::move(url), std::move(memberID), std::move(sendTo)}};
        co_await detail::send<std::string>(webRepositoryClient_, endpoint);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

QCoro::Task<void> NuvloStore::updateWorkspace(std::optional<std::string> workspaceID, std::optional<std::string> name,
                                              std::optional<std::string> logo) {
    const auto generation = generation_;
    const std::string id = resolvedWorkspaceID(workspaceID);
    const auto all = workspaces();
    const auto found = all.find(id);
    if (found == all.end()) throw NuvloStoreError::invalidWorkspaceID(workspaceID);
    const WorkspaceData previous = found->second;
    WorkspaceData changed = previous;
    if (logo) changed.logo = *logo;
    if (name) changed.name = *name;
    const auto show = [this](const WorkspaceData& workspace) {
        allWorkspaces.modify([&](auto& value) {
            value.mutateData([&](Page<WorkspaceData>& page) {
                page.items = orvane::essentials::updatingElement(page.items, workspace);
            });
        });
    };
    show(changed);
    try {
        const API endpoint =
            API::UpdateWorkspace{id, {changed.name, changed.logo, changed.userMemberInfo.memberID, {}}};
        co_await detail::send<UpdateWorkspaceResponseData>(webRepositoryClient_, endpoint);
    } catch (...) {
        if (generation == generation_) show(previous);
        throw;
    }
}

QCoro::Task<void> NuvloStore::updateWorkspacePublishingError(std::optional<std::string> workspaceID,
                                                             std::optional<std::string> name,
                                                             std::optional<std::string> logo) {
    const auto generation = generation_;
    try {
        auto updating = updateWorkspace(std::move(workspaceID), std::move(name), std::move(logo));
        co_await std::move(updating);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

}  // namespace nuvlo::store
