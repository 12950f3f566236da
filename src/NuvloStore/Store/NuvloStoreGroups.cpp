// Loading, selecting and changing the groups of a workspace.

#include <algorithm>

#include "NuvloRuntime/Clock.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/StoreRequests.h"
#include "OrvaneEssentials/Collections.h"

namespace nuvlo::store {

using API = NuvloWebAPI;
using core::GroupData;
using core::WorkspaceGroupsData;

// A group and its workspace, both held by value. Edits made to workspacesGroups afterwards do not
// reach this copy, so updateGroup and ackGroup can restore the old values from it after a failed
// request, and deleteGroup can still name the group once it is out of the lists.
struct NuvloStore::GroupInWorkspace {
    GroupData group;
    core::WorkspaceData workspace;
};

// The group given, or the current one, with its workspace.
NuvloStore::GroupInWorkspace NuvloStore::findGroup(const std::optional<std::string>& groupID) const {
    // The current group stands in only when no ID is given; a given ID that is not found throws
    // instead of falling back to the current group.
    const auto id = groupID ? groupID : currentGroupID.get();
    if (!id) throw NuvloStoreError::invalidGroupID(std::nullopt);
    auto all = groups();
    const auto found = all.find(*id);
    if (found == all.end()) throw NuvloStoreError::invalidGroupID(groupID);
    return {found->second, getWorkspaceOfGroup(id)};
}

// Every group list edit in the change operations below goes through here. The change runs on a
// copy of the groups the entry carries, and the mapped entry then replaces the old one. A
// workspace without an entry is left alone, so an edit cannot make an unloaded workspace look
// loaded.
void NuvloStore::editWorkspaceGroups(const std::string& workspaceID,
                                     const std::function<void(WorkspaceGroupsData&)>& change) {
    workspacesGroups.modify([&](auto& all) {
        const auto entry = all.find(workspaceID);
        if (entry == all.end()) return;
        entry->second = entry->second.map([&](const WorkspaceGroupsData& data) {
            WorkspaceGroupsData changed = data;
            change(changed);
            return changed;
        });
    });
}

namespace {

// Callers do not know whether the group is a team or a personal one, so both lists are passed
// through the update.
void replaceGroup(WorkspaceGroupsData& data, const GroupData& group) {
    data.team = orvane::essentials::updatingElement(data.team, group);
    data.personal = orvane::essentials::updatingElement(data.personal, group);
}

// Marks a loadable entry as loading with what it carries now, creating it when missing.
template <class T>
void markLoading(std::map<std::string, orvane::essentials::Loadable<T>>& all, const std::string& key) {
    // Looked up before operator[] adds the key, so a missing entry starts loading with no data,
    // while a reload keeps its present data available until the answer arrives.
    const auto entry = all.find(key);
    all[key] = orvane::essentials::Loadable<T>::isLoading(entry == all.end() ? std::nullopt : entry->second.data());
}

// Unlike markLoading, this creates nothing: a load that fails for a key without an entry leaves
// the map as it was, and the published error is then its only trace.
template <class T>
void markFailed(std::map<std::string, orvane::essentials::Loadable<T>>& all, const std::string& key,
                const std::exception_ptr& failure) {
    const auto entry = all.find(key);
    if (entry != all.end()) entry->second.setFailed(failure);
}

}  // namespace

// ----- Loading -----

QCoro::Task<void> NuvloStore::loadWorkspaceGroups(std::string workspaceID, bool silent) {
    // Taken before the first suspension and compared after it. If generation_ has changed while
    // the request was running, both the answer and the failure are dropped without touching the
    // store.
    const auto generation = generation_;
    // A silent load leaves the entry's state as it is while the request runs. If it then fails,
    // markFailed still changes an existing entry, but a workspace never loaded stays without one.
    if (!silent) workspacesGroups.modify([&](auto& all) { markLoading(all, workspaceID); });
    std::exception_ptr failure;
    try {
        const auto all = workspaces();
        const auto workspace = all.find(workspaceID);
        // Thrown inside the try so that an unknown workspace takes the same path as a failed
        // request; otherwise the entry marked above would stay loading.
        if (workspace == all.end()) throw NuvloStoreError::invalidWorkspaceID(workspaceID);
        const API endpoint = API::ListWorkspaceGroups{workspaceID, workspace->second.userMemberInfo.memberID};
        auto groupsData = co_await detail::send<WorkspaceGroupsData>(webRepositoryClient_, endpoint);
        if (generation != generation_) co_return;
        workspacesGroups.modify([&](auto& entries) { entries[workspaceID] = Loadable<WorkspaceGroupsData>::loaded(std::move(groupsData)); });
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation != generation_) co_return;
    publish(failure, generation);
    workspacesGroups.modify([&](auto& all) { markFailed(all, workspaceID, failure); });
}

// Follows the same steps as loadWorkspaceGroups but on its own map, so either load can fail or be
// repeated without changing the other's state.
QCoro::Task<void> NuvloStore::loadWorkspaceMemoryGroups(std::string workspaceID, bool silent) {
    const auto generation = generation_;
    if (!silent) workspacesMemoryGroups.modify([&](auto& all) { markLoading(all, workspaceID); });
    std::exception_ptr failure;
    try {
        const auto all = workspaces();
        const auto workspace = all.find(workspaceID);
        if (workspace == all.end()) throw NuvloStoreError::invalidWorkspaceID(workspaceID);
        const API endpoint = API::ListWorkspaceMemoryGroups{workspaceID, workspace->second.userMemberInfo.memberID};
        auto memoryGroups = co_await detail::send<core::WorkspaceMemoryGroupsData>(webRepositoryClient_, endpoint);
        if (generation != generation_) co_return;
        workspacesMemoryGroups.modify([&](auto& entries) {
            entries[workspaceID] = Loadable<core::WorkspaceMemoryGroupsData>::loaded(std::move(memoryGroups));
        });
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation != generation_) co_return;
    publish(failure, generation);
    workspacesMemoryGroups.modify([&](auto& all) { markFailed(all, workspaceID, failure); });
}

QCoro::Task<void> NuvloStore::loadGroupFieldsOptions(std::string groupID) {
    const auto generation = generation_;
    std::exception_ptr failure;
    try {
        // Resolved before any entry is marked. It needs the groups of the workspace to be held
        // already; if they are not, it throws and the error is published without a request being
        // sent.
        const core::WorkspaceData workspace = getWorkspaceOfGroup(groupID);
        groupsFieldsOptions.modify([&](auto& all) {
            // A first load shows no loading entry.
            if (all.contains(groupID)) markLoading(all, groupID);
        });
        const API endpoint = API::ListFieldOptions{workspace.workspaceID, groupID};
        auto options = co_await detail::send<std::vector<core::FieldOptions>>(webRepositoryClient_, endpoint);
        if (generation != generation_) co_return;
        groupsFieldsOptions.modify([&](auto& all) {
            all[groupID] = Loadable<std::vector<core::FieldOptions>>::loaded(std::move(options));
        });
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation != generation_) co_return;
    publish(failure, generation);
    // A failed first load has no entry to mark, since none was created above, so it is reported
    // through publish alone. A failed reload marks the entry that was there.
    groupsFieldsOptions.modify([&](auto& all) { markFailed(all, groupID, failure); });
}

// Chooses the current group of the current workspace: the remembered group if it is still
// acceptable, else the first team group, else none. With "g2" remembered and no groups held yet,
// "g2" is selected; once the groups are held and list just "g1" as a team group, "g1" is. Without
// a current workspace the selection stays unchanged.
void NuvloStore::selectRememberedGroup() {
    const auto workspaceID = currentWorkspaceID();
    if (!workspaceID) return;
    const auto& entries = workspacesGroups.get();
    const auto entry = entries.find(*workspaceID);
    // Judged by the data carried, not by the state: an entry that is reloading with its earlier
    // groups still counts as known here. The pointer refers into the map's entry, so
    // workspacesGroups must not be modified while it is in use.
    const WorkspaceGroupsData* loaded =
        entry != entries.end() && entry->second.data() ? &*entry->second.data() : nullptr;
    std::optional<std::string> choice;
    const auto remembered = lastWorkspacesGroupID();
    if (const auto found = remembered.find(*workspaceID); found != remembered.end()) {
        // Once the workspace's groups are known, a group they no longer list (deleted, or left)
        // is not selected again.
        const auto listed = [&](const std::vector<GroupData>& list) {
            return std::any_of(list.begin(), list.end(), [&](const GroupData& g) { return g.groupID == found->second; });
        };
        if (!loaded || listed(loaded->team) || listed(loaded->personal)) choice = found->second;
    }
    // Personal groups are accepted when remembered but are not picked as a default.
    if (!choice && loaded && !loaded->team.empty()) choice = loaded->team.front().groupID;
    // Set even when there is no choice, which clears a selection left over from another workspace.
    currentGroupID.set(choice);
}

// ----- Changes -----

QCoro::Task<GroupData> NuvloStore::createGroup(std::optional<std::string> workspaceID, std::string name,
                                               GroupData::ChannelType channelType, bool isWorkspacePublic,
                                               bool personal, std::vector<std::string> memberIDs) {
    // The group is not shown ahead of the answer: the lists change after the request succeeds, so
    // a failure needs no undoing and simply reaches the caller as an exception.
    const auto generation = generation_;
    const auto id = workspaceID ? workspaceID : currentWorkspaceID();
    if (!id) throw NuvloStoreError::invalidWorkspaceID(std::nullopt);
    const auto all = workspaces();
    const auto workspace = all.find(*id);
    if (workspace == all.end()) throw NuvloStoreError::invalidWorkspaceID(workspaceID);
    const std::string memberID = workspace->second.userMemberInfo.memberID;
    // A personal group is sent without a member list, whatever the caller passed. For other groups
    // the signed-in member is added once: with own ID "m1", {"m2"} becomes {"m2", "m1"}, and
    // {"m1", "m2"} stays as it is.
    if (personal) {
        memberIDs.clear();
    } else if (std::find(memberIDs.begin(), memberIDs.end(), memberID) == memberIDs.end()) {
        memberIDs.push_back(memberID);
    }
    CreateGroupPayload payload{std::move(name), std::nullopt, std::move(memberIDs), isWorkspacePublic, memberID,
                               channelType};
    // The payload is moved in both branches, but the conditional operator evaluates just one of
    // them, so it is moved once.
    const API endpoint = personal ? API(API::CreatePersonalGroup{*id, memberID, std::move(payload)})
                                  : API(API::CreateGroup{*id, std::move(payload)});
    GroupData created = co_await detail::send<GroupData>(webRepositoryClient_, endpoint);
    // Checked after the suspension and before the edit, so that the lists of a later generation do
    // not receive this group.
    ensureCurrent(generation);
    // If the workspace's groups have no entry, nothing is filed here, yet the created group is
    // still returned.
    editWorkspaceGroups(*id, [&](WorkspaceGroupsData& data) { (personal ? data.personal : data.team).push_back(created); });
    co_return created;
}

// Runs createGroup for callers that do not handle exceptions: errors are published instead of
// thrown. The new group is selected after createGroup has filed it, and a failure leaves the
// current selection alone.
QCoro::Task<void> NuvloStore::createGroupPublishingError(std::optional<std::string> workspaceID, std::string name,
                                                         GroupData::ChannelType channelType, bool isWorkspacePublic,
                                                         bool personal, std::vector<std::string> memberIDs) {
    const auto generation = generation_;
    try {
        auto creating = createGroup(std::move(workspaceID), std::move(name), channelType,
                                     isWorkspacePublic, personal, std::move(memberIDs));
        const GroupData created = co_await std::move(creating);
        currentGroupID.set(created.groupID);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// Shows the change at once and takes it back if the request fails. An absent argument means "leave
// this field", so passing no icon keeps the present one and cannot be used to clear it. Errors are
// published, not thrown.
QCoro::Task<void> NuvloStore::updateGroup(std::optional<std::string> groupID, std::optional<std::string> name,
                                          std::optional<std::string> icon, std::optional<bool> isPublic) {
    const auto generation = generation_;
    std::exception_ptr failure;
    // Also records how far the try block got: still empty in the failure path means findGroup
    // threw, so no edit was made and there is nothing to restore.
    std::optional<GroupInWorkspace> found;
    try {
        found = findGroup(groupID);
        GroupData edited = found->group;
        if (name) edited.name = *name;
        if (icon) edited.icon = *icon;
        if (isPublic) edited.isWorkspacePublic = *isPublic;
        editWorkspaceGroups(found->workspace.workspaceID, [&](WorkspaceGroupsData& data) { replaceGroup(data, edited); });
        const API endpoint = API::UpdateGroup{found->workspace.workspaceID, found->group.groupID,
                                              {name, icon, isPublic, found->workspace.userMemberInfo.memberID}};
        // The group in the answer is not used; the edit made above stands as the result.
        co_await detail::send<GroupData>(webRepositoryClient_, endpoint);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation != generation_) co_return;
    if (found) {
        // Puts back the group as findGroup returned it; the edit was made on a separate copy, so
        // these are still the old values.
        editWorkspaceGroups(found->workspace.workspaceID, [&](WorkspaceGroupsData& data) { replaceGroup(data, found->group); });
    }
    publish(failure, generation);
}

// Waits for the request to succeed before removing anything, so a failure leaves the lists and the
// selection intact and is just published.
QCoro::Task<void> NuvloStore::deleteGroup(std::optional<std::string> groupID) {
    const auto generation = generation_;
    try {
        const GroupInWorkspace found = findGroup(groupID);
        const API endpoint = API::DeleteGroup{found.workspace.workspaceID, found.group.groupID};
        co_await detail::send<std::string>(webRepositoryClient_, endpoint);
        ensureCurrent(generation);
        editWorkspaceGroups(found.workspace.workspaceID, [&](WorkspaceGroupsData& data) {
            data.team = orvane::essentials::removingElementWithIDOf(data.team, found.group);
            data.personal = orvane::essentials::removingElementWithIDOf(data.personal, found.group);
        });
        // A deleted group does not stay selected.
        if (currentGroupID.get() == found.group.groupID) currentGroupID.set(std::nullopt);
        // The remembered selection must go too: selectRememberedGroup accepts a remembered ID
        // without checking it while the workspace's groups are not held, and would select the
        // deleted group again. A different remembered group is kept. The map is a local copy,
        // hence the write back after the erase.
        IDMap remembered = lastWorkspacesGroupID();
        const auto entry = remembered.find(found.workspace.workspaceID);
        if (entry != remembered.end() && entry->second == found.group.groupID) {
            remembered.erase(entry);
            setLastWorkspacesGroupID(remembered);
        }
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

QCoro::Task<void> NuvloStore::ackGroup(std::optional<std::string> groupID) {
    const auto generation = generation_;
    // Outside the try: when the lookup throws, nothing has been marked yet and there is nothing to
    // restore.
    const GroupInWorkspace found = findGroup(groupID);
    GroupData marked = found.group;
    marked.lastViewInfo.unreadCount = 0;
    const auto posts = groupsNuvlos();
    const auto list = posts.find(found.group.groupID);
    // With no posts held for the group, the present time becomes the acknowledged point; otherwise
    // it is the creation time of the newest post held.
    if (list == posts.end() || list->second.empty()) {
        marked.lastViewInfo.lastACKNuvloCreateAt = clock_.currentDate();
    } else {
        // The list is not assumed to be in time order: posts created at 10, 30 and 20 give 30.
        const auto newest = std::max_element(list->second.begin(), list->second.end(),
                                             [](const auto& a, const auto& b) { return a.createAt < b.createAt; });
        marked.lastViewInfo.lastACKNuvloCreateAt = newest->createAt;
    }
    const std::string workspaceID = found.workspace.workspaceID;
    editWorkspaceGroups(workspaceID, [&](WorkspaceGroupsData& data) { replaceGroup(data, marked); });
    try {
        const API endpoint = API::AckGroup{workspaceID, found.group.groupID, {found.workspace.userMemberInfo.memberID}};
        co_await detail::send<std::string>(webRepositoryClient_, endpoint);
    } catch (...) {
        // The unread count and the acknowledged time go back to their former values, unless the
        // generation has changed. The exception is passed on in either case.
        if (generation == generation_) {
            GroupData restored = marked;
            restored.lastViewInfo.unreadCount = found.group.lastViewInfo.unreadCount;
            restored.lastViewInfo.lastACKNuvloCreateAt = found.group.lastViewInfo.lastACKNuvloCreateAt;
            editWorkspaceGroups(workspaceID, [&](WorkspaceGroupsData& data) { replaceGroup(data, restored); });
        }
        throw;
    }
    ensureCurrent(generation);
}

// The variant of ackGroup for callers that do not handle exceptions: the restoring is already done
// when the error arrives here to be published.
QCoro::Task<void> NuvloStore::ackGroupPublishingError(std::optional<std::string> groupID) {
    const auto generation = generation_;
    try {
        auto marking = ackGroup(std::move(groupID));
        co_await std::move(marking);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

}  // namespace nuvlo::store
