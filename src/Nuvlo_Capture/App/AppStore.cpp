#include "Nuvlo_Capture/App/AppStore.h"

#include "NuvloStore/Store/NuvloStore.h"
#include "Platform/Runtime/UserDefaults.h"

namespace nuvlo::capture {

AppStore::AppStore(platform::UserDefaults* defaults)
    : defaults_(defaults ? *defaults : platform::UserDefaults::standard()) {}

std::optional<std::string> AppStore::lastWorkspaceID() const { return defaults_.string(kLastWorkspaceIDKey); }

void AppStore::setLastWorkspaceID(const std::optional<std::string>& id) {
    if (id) defaults_.setString(kLastWorkspaceIDKey, *id);
    else defaults_.remove(kLastWorkspaceIDKey);
    changed.notify();
}

std::optional<std::string> AppStore::lastGroupID() const { return defaults_.string(kLastGroupIDKey); }

void AppStore::setLastGroupID(const std::optional<std::string>& id) {
    if (id) defaults_.setString(kLastGroupIDKey, *id);
    else defaults_.remove(kLastGroupIDKey);
    changed.notify();
}

std::optional<core::WorkspaceData> AppStore::currentWorkspace() const {
    if (!nuvloStore) return std::nullopt;
    const auto workspaces = nuvloStore->workspaces();
    if (workspaces.empty()) return std::nullopt;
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
    if (entry->second.state() != orvane::essentials::LoadableState::loaded || !entry->second.data()) return std::nullopt;
    const std::optional<std::string> groupID = lastGroupID();
    if (!groupID) return std::nullopt;
    const core::WorkspaceMemoryGroupsData& groups = *entry->second.data();
    for (const core::GroupData* group : {&groups.team, &groups.personal}) {
        if (group->groupID == *groupID) return *group;
    }
    return std::nullopt;
}

}  // namespace nuvlo::capture
