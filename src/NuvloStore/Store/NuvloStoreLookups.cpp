// Finding the workspace or group of an ID from what the store holds, without a request.

#include <algorithm>

#include "NuvloStore/Store/NuvloStore.h"

namespace nuvlo::store {

namespace {

// Team and personal groups are searched alike, through pointers so that neither list is copied.
bool holdsGroup(const core::WorkspaceGroupsData& data, const std::string& groupID) {
    for (const auto* list : {&data.team, &data.personal}) {
        for (const auto& group : *list) {
            if (group.groupID == groupID) return true;
        }
    }
    return false;
}

}  // namespace

// There is no index from group to workspace, so the held groups of each workspace are scanned
// until one lists the ID. Workspaces whose entry carries no groups are skipped, so a group of an
// unloaded workspace fails as invalidGroupID with its ID.
core::WorkspaceData NuvloStore::getWorkspaceOfGroup(const std::optional<std::string>& groupID) const {
    if (!groupID) throw NuvloStoreError::invalidGroupID(std::nullopt);
    for (const auto& [workspaceID, entry] : workspacesGroups.get()) {
        if (!entry.data() || !holdsGroup(*entry.data(), *groupID)) continue;
        auto all = workspaces();
        const auto found = all.find(workspaceID);
        if (found == all.end()) throw NuvloStoreError::invalidWorkspaceID(workspaceID);
        // Moves out of the local map, not out of the store's state.
        return std::move(found->second);
    }
    throw NuvloStoreError::invalidGroupID(groupID);
}

// The counterpart of getWorkspaceOfGroup for members. It depends on what loadWorkspaceMembers has
// stored: a member of a workspace whose members are not held is reported as invalidMemberID.
core::WorkspaceData NuvloStore::getWorkspaceOfMember(const std::optional<std::string>& memberID) const {
    if (!memberID) throw NuvloStoreError::invalidMemberID(std::nullopt);
    for (const auto& [workspaceID, entry] : workspacesMembers.get()) {
        if (!entry.data()) continue;
        const auto& items = entry.data()->items;
        if (std::none_of(items.begin(), items.end(), [&](const auto& member) { return member.memberID == *memberID; })) {
            continue;
        }
        auto all = workspaces();
        const auto found = all.find(workspaceID);
        if (found == all.end()) throw NuvloStoreError::invalidWorkspaceID(workspaceID);
        return std::move(found->second);
    }
    throw NuvloStoreError::invalidMemberID(memberID);
}

core::GroupData NuvloStore::getGroupOfNuvlo(const std::optional<std::string>& nuvloID) const {
    if (!nuvloID) throw NuvloStoreError::invalidNuvloID(std::nullopt);
    // For the current post the current group is taken without consulting the cache, so this works
    // even when the post is not cached. If there is no current group, the search goes on as for
    // other posts.
    if (currentNuvloID.get() == nuvloID) {
        if (auto group = currentGroup()) return std::move(*group);
    }
    const auto& cache = nuvlos.get();
    const auto post = cache.find(*nuvloID);
    if (post == cache.end()) throw NuvloStoreError::invalidNuvloID(nuvloID);
    const auto& groupID = post->second.groupInfo.groupID;
    // The absent ID is a signal: getWorkspaceOfNuvlo takes it to mean that the post has no group.
    // A group that is named but not held is thrown below with its ID, and must stay
    // distinguishable.
    if (!groupID) throw NuvloStoreError::invalidGroupID(std::nullopt);
    auto all = groups();
    const auto found = all.find(*groupID);
    if (found == all.end()) throw NuvloStoreError::invalidGroupID(groupID);
    return std::move(found->second);
}

// Takes the same shortcut through the current group as getGroupOfNuvlo, then scans the views of
// the held groups.
core::GroupData NuvloStore::getGroupOfView(const std::optional<std::string>& viewID) const {
    if (!viewID) throw NuvloStoreError::invalidViewID(std::nullopt);
    if (currentGroupViewID.get() == viewID) {
        if (auto group = currentGroup()) return std::move(*group);
    }
    for (auto& [groupID, group] : groups()) {
        for (const auto& view : group.viewInfo) {
            if (view.viewID == *viewID) return std::move(group);
        }
    }
    throw NuvloStoreError::invalidViewID(viewID);
}

// Goes through the post's group first and falls back to its author for one failure only,
// invalidGroupID without an ID. A post naming an unknown group "g7" carries that ID in the error,
// so it is rethrown rather than placed by author. insertNuvlo relies on this and caches the post
// before calling.
core::WorkspaceData NuvloStore::getWorkspaceOfNuvlo(const std::optional<std::string>& nuvloID) const {
    try {
        return getWorkspaceOfGroup(getGroupOfNuvlo(nuvloID).groupID);
    } catch (const NuvloStoreError& error) {
        // A cached post without a group belongs to its author's workspace.
        if (error.kind() != NuvloStoreError::Kind::invalidGroupID || error.id() || !nuvloID) throw;
    }
    const auto& cache = nuvlos.get();
    const auto post = cache.find(*nuvloID);
    const std::optional<std::string> author =
        post == cache.end() ? std::nullopt : std::optional<std::string>(post->second.authorMemberInfo.memberID);
    return getWorkspaceOfMember(author);
}

core::WorkspaceData NuvloStore::getWorkspaceOfView(const std::optional<std::string>& viewID) const {
    return getWorkspaceOfGroup(getGroupOfView(viewID).groupID);
}

}  // namespace nuvlo::store
