#include "Nuvlo_Capture/Windows/WindowStore.h"

namespace nuvlo::capture {

std::optional<core::WorkspaceData> WindowStore::workspace(const std::string& workspaceID) const {
    const WorkspacesState workspaces = allWorkspaces();
    if (!workspaces.data()) return std::nullopt;
    for (const core::WorkspaceData& item : workspaces.data()->items) {
        if (item.workspaceID == workspaceID) return item;
    }
    return std::nullopt;
}

std::optional<core::UserInfo::UserData> WindowStore::signedInUser() const {
    const UserInfoState state = userInfo();
    if (state.state() != orvane::essentials::LoadableState::loaded || !state.data() || !*state.data()) return std::nullopt;
    return (*state.data())->user;
}

}  // namespace nuvlo::capture
