/*
 * Remembers the chosen workspace and group by ID in the user defaults and resolves them against
 * what the Nuvlo store currently holds. Only IDs are saved, so the current workspace or group can
 * be nothing although an ID is stored.
 */
#include "Nuvlo_Capture/App/AppStore.h"

#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "Platform/Runtime/UserDefaults.h"

namespace nuvlo::capture {

AppStore::AppStore(platform::UserDefaults* defaults)
    : defaults_(defaults ? *defaults : platform::UserDefaults::standard()) {}

// Stored in the shell's form (AppSettings), so the start-up's choice is the capture's destination.
std::optional<std::string> AppStore::lastWorkspaceID() const { return AppSettings(defaults_).lastWorkspaceID(); }

void AppStore::setLastWorkspaceID(const std::optional<std::string>& id) {
    AppSettings(defaults_).setLastWorkspaceID(id);
    // Notified after storing, so a listener that reads back gets the new ID. It is sent even if
    // the ID is the same.
    changed.notify();
}

std::optional<std::string> AppStore::lastGroupID() const { return AppSettings(defaults_).lastGroupID(); }

void AppStore::setLastGroupID(const std::optional<std::string>& id) {
    AppSettings(defaults_).setLastGroupID(id);
    changed.notify();
}

std::optional<core::WorkspaceData> AppStore::currentWorkspace() const {
    if (!nuvloStore) return std::nullopt;
    const auto workspaces = nuvloStore->workspaces();
    if (workspaces.empty()) return std::nullopt;
    // With no stored ID this looks up an empty one, which ends in nothing unless a workspace has
    // that key.
    const auto found = workspaces.find(lastWorkspaceID().value_or(""));
    if (found == workspaces.end()) return std::nullopt;
    return found->second;
}

std::optional<core::GroupData> AppStore::currentGroup() const {
    const std::optional<std::string> workspaceID = lastWorkspaceID();
    if (!workspaceID || !nuvloStore) return std::nullopt;
    const auto& memoryGroups = nuvloStore->workspacesMemoryGroups.get();
    const auto entry = memoryGroups.find(*workspaceID);
    if (entry == memoryGroups.end()) return std::nullopt;
    // Groups that are still loading or failed to load count as no current group.
    if (entry->second.state() != orvane::essentials::LoadableState::loaded || !entry->second.data()) return std::nullopt;
    const std::optional<std::string> groupID = lastGroupID();
    if (!groupID) return std::nullopt;
    const core::WorkspaceMemoryGroupsData& groups = *entry->second.data();
    for (const core::GroupData* group : {&groups.team, &groups.personal}) {
        // The group ID is not cleared here when the workspace changes; one left from another
        // workspace matches neither group and gives nothing.
        if (group->groupID == *groupID) return *group;
    }
    return std::nullopt;
}

}  // namespace nuvlo::capture
