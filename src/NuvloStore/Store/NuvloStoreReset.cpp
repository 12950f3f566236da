// The reset to the signed-out state and the upkeep of the views' post lists.

#include <cstdio>

#include "NuvloCore/Workspace/NextQuery.h"
#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketClient.h"
#include "NuvloStore/Store/NuvloStore.h"

namespace nuvlo::store {

namespace {

constexpr std::int64_t kFirstPageLimit = 20;

}  // namespace

void NuvloStore::reinit() {
    std::fputs("reinit\n", stdout);
    std::fflush(stdout);
    // Results of actions that started before this point are dropped from here on.
    ++generation_;

    userInfo.set({});  // its observer closes the websocket
    allWorkspaces.set({});
    setCurrentWorkspaceID(std::nullopt);
    workspacesMembers.set({});
    privateGroupsMembers.set({});
    workspacesGroups.set({});
    viewsNuvloIDs.set({});
    setLastGroupsViewID({});
    currentGroupID.set(std::nullopt);
    viewsNuvlosStat.set({});
    groupsFieldsOptions.set({});
    nuvlos.set({});
    workspaceThreadIDs.set({});
    workspacesThreadsUnreadCount.set({});
    workspacesDirectMessageIDs.set({});
    workspacesDirectMessagesUnreadCount.set({});
    currentNuvloID.set(std::nullopt);
    nuvlosCommentIDs.set({});
    comments.set({});
    aiAgentState.set(AIAgentState{});
    error.set(std::nullopt);
    historyErrors.set({});
    // Everything else that belongs to the signed-in account goes too, so that the next account
    // sees none of it: the memory groups, the remembered group of each workspace, the chosen
    // view and every post list kept by group or workspace.
    workspacesMemoryGroups.set({});
    setLastWorkspacesGroupID({});
    currentGroupViewID.set(std::nullopt);
    groupsNuvloIDs.set({});
    workspacesNuvloIDs.set({});
    groupsPinNuvloIDs.set({});
    starredNuvloIDs.set({});

    closeWorkspaceSocket();
    if (aiAgentSocket_->socket()) aiAgentSocket_->disconnect();
}

void NuvloStore::prepareViewListsOfGroups() {
    for (const auto& [workspaceID, entry] : workspacesGroups.get()) {
        if (!entry.data()) continue;
        // Copied: preparing a view writes viewsNuvloIDs, whose subscribers may write the groups.
        const core::WorkspaceGroupsData data = *entry.data();
        for (const auto* list : {&data.team, &data.personal}) {
            for (const auto& group : *list) {
                for (const auto& view : group.viewInfo) {
                    if (!viewsNuvloIDs.get().contains(view.viewID)) prepareViewNuvloLists(view.viewID);
                }
            }
        }
    }
}

void NuvloStore::prepareViewNuvloLists(const std::string& viewID) {
    const auto allViews = views();
    const auto view = allViews.find(viewID);
    if (view == allViews.end()) return;
    core::WorkspaceData workspace;
    try {
        workspace = getWorkspaceOfGroup(getGroupOfView(viewID).groupID);
    } catch (const NuvloStoreError&) {
        return;  // a view of a group or workspace the store does not know gets no lists
    }
    const auto firstPage = [&](const std::optional<std::string>& section) {
        return Loadable<QueryPage<std::string>>::loaded(
            {{}, core::NextQuery::forViewSection(workspace, view->second, section, kFirstPageLimit)});
    };
    ViewSections sections;
    if (view->second.groupBy) {
        const auto& stats = viewsNuvlosStat.get();
        const auto stat = stats.find(viewID);
        if (stat != stats.end() && stat->second.data()) {
            for (const auto& value : stat->second.data()->stats) sections.emplace(value.groupID, firstPage(value.groupID));
        }
    } else {
        sections.emplace("NULL", firstPage(std::nullopt));
    }
    viewsNuvloIDs.modify([&](auto& lists) { lists[viewID] = std::move(sections); });
}

}  // namespace nuvlo::store
