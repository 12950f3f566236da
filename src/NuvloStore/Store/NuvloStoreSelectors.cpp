// The store's selectors: shapes derived from the stored maps, computed afresh on every read.

#include "NuvloStore/Store/NuvloStore.h"

#include "OrvaneEssentials/Collections.h"

namespace nuvlo::store {

using core::CommentData;
using core::NuvloData;

namespace {

// A list of IDs as records, in its order: IDs without a cached record are skipped, repeats
// stay repeats.
template <class Record>
std::vector<Record> resolved(const std::vector<std::string>& ids, const std::map<std::string, Record>& cache) {
    // For IDs [a, b, a] with only a cached, the result is [a, a]. The reserved size is therefore
    // an upper limit, and a result can be shorter than its ID list.
    std::vector<Record> records;
    records.reserve(ids.size());
    for (const auto& id : ids) {
        const auto found = cache.find(id);
        if (found != cache.end()) records.push_back(found->second);
    }
    return records;
}

// Every entry of an ID-list map with its pages resolved; the cases and cursors stay.
template <class Record>
std::map<std::string, orvane::essentials::Loadable<core::AnyStreamable<Record>>> resolvedPages(
    const std::map<std::string, orvane::essentials::Loadable<core::AnyStreamable<std::string>>>& lists,
    const std::map<std::string, Record>& cache) {
    std::map<std::string, orvane::essentials::Loadable<core::AnyStreamable<Record>>> result;
    for (const auto& [key, list] : lists) {
        // The cursor comes from the ID page, so paging goes on from the right place even when some
        // IDs had no record and the visible page is shorter.
        result.emplace(key, list.map([&](const core::AnyStreamable<std::string>& page) {
            return core::AnyStreamable<Record>{resolved(page.items, cache), page.nextTs};
        }));
    }
    return result;
}

// The groups a workspace's entry carries: personal first, team after, so that a team group
// wins over a personal group with the same ID.
void addGroups(std::map<std::string, core::GroupData>& groups, const core::WorkspaceGroupsData& data) {
    for (const auto& group : data.personal) groups.insert_or_assign(group.groupID, group);
    for (const auto& group : data.team) groups.insert_or_assign(group.groupID, group);
}

}  // namespace

// Gives an empty map while there is no data. The result is ordered by ID, not in the order of the
// page, and the last of two workspaces with one ID wins.
std::map<std::string, core::WorkspaceData> NuvloStore::workspaces() const {
    std::map<std::string, core::WorkspaceData> result;
    if (const auto& page = allWorkspaces.get().data()) {
        for (const auto& workspace : page->items) result.insert_or_assign(workspace.workspaceID, workspace);
    }
    return result;
}

// Empty both when no workspace is chosen and when the chosen ID is not among the loaded
// workspaces.
std::optional<core::WorkspaceData> NuvloStore::currentWorkspace() const {
    const auto id = currentWorkspaceID();
    if (!id) return std::nullopt;
    // A local copy made by workspaces(), not const so that the match can be moved out of it.
    auto all = workspaces();
    const auto found = all.find(*id);
    if (found == all.end()) return std::nullopt;
    return std::move(found->second);
}

// The user's own member record in the current workspace; it comes with the workspace and does not
// need the member list to be loaded.
std::optional<core::MemberData> NuvloStore::currentMember() const {
    const auto workspace = currentWorkspace();
    if (!workspace) return std::nullopt;
    return workspace->userMemberInfo;
}

// Looks up by the chosen ID alone, so it works even if the workspace itself is not loaded. No
// chosen workspace and no entry for it both give a default Loadable.
NuvloStore::Loadable<NuvloStore::Page<core::MemberData>> NuvloStore::currentWorkspaceMembers() const {
    const auto id = currentWorkspaceID();
    if (!id) return {};
    const auto& all = workspacesMembers.get();
    const auto found = all.find(*id);
    return found == all.end() ? Loadable<Page<core::MemberData>>{} : found->second;
}

// Merges the members of all workspaces whose entry has data. For a member ID found twice, the
// entry visited later wins.
std::map<std::string, core::MemberData> NuvloStore::members() const {
    std::map<std::string, core::MemberData> result;
    for (const auto& [workspaceID, entry] : workspacesMembers.get()) {
        if (!entry.data()) continue;
        for (const auto& member : entry.data()->items) result.insert_or_assign(member.memberID, member);
    }
    return result;
}

// Keeps two cases apart: nullopt means there is no known current workspace, a default Loadable
// means the workspace is known but has no groups entry yet. Unlike currentWorkspaceMembers, the
// workspace must be loaded here.
std::optional<NuvloStore::Loadable<core::WorkspaceGroupsData>> NuvloStore::currentWorkspaceGroups() const {
    const auto workspace = currentWorkspace();
    if (!workspace) return std::nullopt;
    const auto& all = workspacesGroups.get();
    const auto found = all.find(workspace->workspaceID);
    return found == all.end() ? Loadable<core::WorkspaceGroupsData>{} : found->second;
}

// One map over all workspaces, skipping entries without data. A group ID that occurs in two
// workspaces takes the entry visited later, on top of the team-over-personal order within one.
std::map<std::string, core::GroupData> NuvloStore::groups() const {
    std::map<std::string, core::GroupData> result;
    for (const auto& [workspaceID, entry] : workspacesGroups.get()) {
        if (entry.data()) addGroups(result, *entry.data());
    }
    return result;
}

// Searches the groups of all workspaces, so the chosen group need not belong to the current
// workspace.
std::optional<core::GroupData> NuvloStore::currentGroup() const {
    const auto& id = currentGroupID.get();
    if (!id) return std::nullopt;
    auto all = groups();
    const auto found = all.find(*id);
    if (found == all.end()) return std::nullopt;
    return std::move(found->second);
}

// Puts posts in place of the IDs, view by view and section by section. Each section keeps its own
// loading case and its nextQuery, so a section whose posts are not cached stays in the result with
// fewer items or none.
std::map<std::string, NuvloStore::ViewSectionsOfPosts> NuvloStore::viewsNuvlos() const {
    const auto& cache = nuvlos.get();
    std::map<std::string, ViewSectionsOfPosts> result;
    for (const auto& [viewID, sections] : viewsNuvloIDs.get()) {
        ViewSectionsOfPosts resolvedSections;
        for (const auto& [sectionKey, list] : sections) {
            resolvedSections.emplace(sectionKey, list.map([&](const QueryPage<std::string>& page) {
                return QueryPage<NuvloData>{resolved(page.items, cache), page.nextQuery};
            }));
        }
        result.emplace(viewID, std::move(resolvedSections));
    }
    return result;
}

// Goes through groups(), which is ordered by group ID, so a view ID held by groups g1 and g2 ends
// up with the copy from g2.
std::map<std::string, core::ViewInfo> NuvloStore::views() const {
    std::map<std::string, core::ViewInfo> result;
    for (const auto& [groupID, group] : groups()) {
        for (const auto& view : group.viewInfo) result.insert_or_assign(view.viewID, view);
    }
    return result;
}

// The view is sought among the views of all groups; whether it belongs to the current group is not
// checked.
std::optional<core::ViewInfo> NuvloStore::currentGroupView() const {
    const auto& id = currentGroupViewID.get();
    if (!id) return std::nullopt;
    auto all = views();
    const auto found = all.find(*id);
    if (found == all.end()) return std::nullopt;
    return std::move(found->second);
}

// The statistics are filed under view IDs, so the current view's entry is the one that can
// exist; looking under the group's ID would never find anything.
std::optional<NuvloStore::Loadable<core::GroupViewNuvlosStat>> NuvloStore::currentGroupViewNuvlosStat() const {
    // Three outcomes: nullopt without a known current group, a default Loadable when no view is
    // chosen or its entry is missing, and otherwise the stored entry.
    if (!currentGroup()) return std::nullopt;
    const auto& viewID = currentGroupViewID.get();
    if (!viewID) return Loadable<core::GroupViewNuvlosStat>{};
    const auto& all = viewsNuvlosStat.get();
    const auto found = all.find(*viewID);
    return found == all.end() ? Loadable<core::GroupViewNuvlosStat>{} : found->second;
}

// Collects the posts of a group from its views, in the order of viewInfo and within a view by
// section key. Every known group gets an entry, if only an empty one.
std::map<std::string, std::vector<NuvloData>> NuvloStore::groupsNuvlos() const {
    // Resolved once before the loop, because viewsNuvlos() rebuilds the lists of all views on
    // every call.
    const auto lists = viewsNuvlos();
    std::map<std::string, std::vector<NuvloData>> result;
    for (const auto& [groupID, group] : groups()) {
        std::vector<NuvloData> posts;
        for (const auto& view : group.viewInfo) {
            const auto sections = lists.find(view.viewID);
            // A view whose lists have not been prepared adds nothing.
            if (sections == lists.end()) continue;
            for (const auto& [sectionKey, list] : sections->second) {
                if (list.data()) posts.insert(posts.end(), list.data()->items.begin(), list.data()->items.end());
            }
        }
        // A post can sit in several views or sections: with p1 and p2 in one view and p2 and p3 in
        // another, the joined list holds p2 twice before this step.
        result.emplace(groupID, orvane::essentials::removingDuplicateIDs(posts, false));
    }
    return result;
}

// The thread lists hold only IDs and the posts come from the shared cache, so a change to a cached
// post shows up here on the next read without touching the lists. The same holds for the direct
// messages and the workspace posts below.
std::map<std::string, NuvloStore::Loadable<NuvloStore::Page<NuvloData>>> NuvloStore::workspacesThreads() const {
    return resolvedPages(workspaceThreadIDs.get(), nuvlos.get());
}

// Builds the lists of all groups to return one, so a caller that needs it repeatedly should keep
// the result. An unknown group gives an empty list, the same as a group without posts.
std::vector<NuvloData> NuvloStore::currentGroupNuvlos() const {
    const auto& id = currentGroupID.get();
    if (!id) return {};
    auto all = groupsNuvlos();
    const auto found = all.find(*id);
    return found == all.end() ? std::vector<NuvloData>{} : std::move(found->second);
}

// No chosen workspace and a workspace without a thread list both give a default Loadable.
NuvloStore::Loadable<NuvloStore::Page<NuvloData>> NuvloStore::currentWorkspaceThreads() const {
    const auto id = currentWorkspaceID();
    if (!id) return {};
    auto all = workspacesThreads();
    const auto found = all.find(*id);
    return found == all.end() ? Loadable<Page<NuvloData>>{} : std::move(found->second);
}

// Returns a copy, so later changes to the cache do not reach it. A chosen post that is not cached
// counts as none.
std::optional<NuvloData> NuvloStore::currentNuvlo() const {
    const auto& id = currentNuvloID.get();
    if (!id) return std::nullopt;
    const auto& all = nuvlos.get();
    const auto found = all.find(*id);
    if (found == all.end()) return std::nullopt;
    return found->second;
}

std::map<std::string, NuvloStore::Loadable<NuvloStore::Page<NuvloData>>> NuvloStore::workspacesDirectMessages() const {
    return resolvedPages(workspacesDirectMessageIDs.get(), nuvlos.get());
}

std::map<std::string, NuvloStore::Loadable<NuvloStore::Page<NuvloData>>> NuvloStore::workspacesNuvlos() const {
    return resolvedPages(workspacesNuvloIDs.get(), nuvlos.get());
}

// Keyed by post ID; the records come from the comments cache, not from the posts.
std::map<std::string, NuvloStore::Loadable<NuvloStore::Page<CommentData>>> NuvloStore::nuvlosComments() const {
    return resolvedPages(nuvlosCommentIDs.get(), comments.get());
}

// Resolves just the list of the current post and leaves out the others that nuvlosComments() would
// build. The post itself need not be cached, as its ID is enough.
NuvloStore::Loadable<NuvloStore::Page<CommentData>> NuvloStore::currentNuvloComments() const {
    const auto& id = currentNuvloID.get();
    if (!id) return {};
    const auto& lists = nuvlosCommentIDs.get();
    const auto found = lists.find(*id);
    if (found == lists.end()) return {};
    return found->second.map([&](const Page<std::string>& page) {
        return Page<CommentData>{resolved(page.items, comments.get()), page.nextTs};
    });
}

// Pins are plain lists without a loading case or cursor, so an empty list does not tell whether
// the pins are missing from the cache or there are none.
std::map<std::string, std::vector<NuvloData>> NuvloStore::groupsPinNuvlos() const {
    std::map<std::string, std::vector<NuvloData>> result;
    for (const auto& [groupID, ids] : groupsPinNuvloIDs.get()) result.emplace(groupID, resolved(ids, nuvlos.get()));
    return result;
}

// Resolves only the current group's pins, in their stored order.
std::vector<NuvloData> NuvloStore::currentGroupPinNuvlos() const {
    const auto& id = currentGroupID.get();
    if (!id) return {};
    const auto& lists = groupsPinNuvloIDs.get();
    const auto found = lists.find(*id);
    return found == lists.end() ? std::vector<NuvloData>{} : resolved(found->second, nuvlos.get());
}

}  // namespace nuvlo::store
