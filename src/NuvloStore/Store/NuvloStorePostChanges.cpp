// Changes to single cached posts: copying with a local stand-in, recording a view, and the
// primitives the change events apply (replace, remove, move, viewers). Completion steps work by
// ID, since change events may have run while a request was in flight.

#include <QUuid>

#include <spdlog/spdlog.h>

#include <algorithm>

#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/StoreRequests.h"

namespace nuvlo::store {

namespace {

// A local key for a copy until the service has assigned its ID: a fresh UUID in upper case,
// without braces.
std::string temporaryNuvloID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

}  // namespace

// Lists a local copy under a temporary ID, asks the service for the real copy, then swaps the
// temporary ID for the one in the answer. A failed request removes the local copy again and is
// rethrown. The source post, its group and its workspace are looked up before the first change, so
// an unknown ID leaves the store as it was.
QCoro::Task<void> NuvloStore::copyNuvlo(std::string nuvloID, std::string toGroupID,
                                        std::optional<std::string> afterNuvloID) {
    const auto generation = generation_;
    const auto source = nuvlos.get().find(nuvloID);
    if (source == nuvlos.get().end()) throw NuvloStoreError::invalidNuvloID(nuvloID);
    // Held by value, since the cache is modified below and may change again during the request.
    const core::NuvloData original = source->second;
    const core::GroupData sourceGroup = getGroupOfNuvlo(nuvloID);
    const core::WorkspaceData workspace = getWorkspaceOfGroup(sourceGroup.groupID);

    // The copy belongs to the group it is copied into: it is listed there at once, and a copy
    // into another group never shows up in the source group's lists.
    const auto allGroups = groups();
    const auto target = allGroups.find(toGroupID);
    // Stays empty when the target group is not loaded. The later steps then look for the group
    // through the temporary ID instead.
    std::optional<core::GroupData> targetGroup;
    if (target != allGroups.end()) targetGroup = target->second;

    core::NuvloData local = original;
    local.nuvloID = temporaryNuvloID();
    // The copy is a new post by the current user, so the comments, reactions, edits, viewers, pin
    // and star of the source are cleared. The fields not reset here, such as the content, carry
    // over.
    local.authorMemberInfo = workspace.userMemberInfo;
    local.commentCounts = 0;
    local.reactionInfo.clear();
    local.createAt = runtime::Date::now();
    local.editAt.reset();
    local.editBy.reset();
    local.editingMemberInfo.clear();
    local.viewedMemberInfo = {};
    local.isPinned = false;
    local.hasStarred = false;
    local.groupInfo.groupID = toGroupID;
    // Without a neighbour the copy goes where the source stands in each view (a copy within the
    // same group), else to the front of the view's "NULL" section.
    insertNuvlo(local, afterNuvloID, [&](const std::string& viewID) -> std::optional<std::string> {
        // Gives the key of the section that lists the source in this view. A view without loaded
        // sections, or one that does not list the source, gives no key.
        const auto& all = viewsNuvloIDs.get();
        const auto sections = all.find(viewID);
        if (sections == all.end()) return std::nullopt;
        const auto* section = firstSection(sections->second, nuvloID);
        return section ? std::optional<std::string>(section->first) : std::nullopt;
    });

    // The temporary ID is not part of the request, so the service's copy comes back under an ID
    // the lists do not know yet.
    const NuvloWebAPI endpoint = NuvloWebAPI::CopyNuvlo{
        workspace.workspaceID, nuvloID,
        CopyNuvloPayload{sourceGroup.groupID, toGroupID, workspace.userMemberInfo.memberID, afterNuvloID}};
    std::string createdID;
    try {
        auto copying = detail::send<CopyNuvloResponse>(webRepositoryClient_, endpoint);
        createdID = (co_await std::move(copying)).nuvloID;
    } catch (...) {
        // removeNuvlo clears the cache and the group's views but not the workspace lists, so those
        // need the second call. Without it the temporary ID would stay listed there with no post
        // behind it.
        if (generation == generation_) {
            removeNuvlo(local.nuvloID, targetGroup);
            replaceInWorkspaceLists(local.nuvloID, std::nullopt);
        }
        throw;
    }
    // Stands outside the try block, so an outdated answer does not run the removal above.
    ensureCurrent(generation);
    // The answer supplies only the new ID; the other fields stay those of the local copy.
    core::NuvloData created = local;
    created.nuvloID = createdID;
    replaceNuvlo(local, created, targetGroup);
}

// Hands its own copies of the arguments on to copyNuvlo and publishes what that throws, under the
// generation in which the call began.
QCoro::Task<void> NuvloStore::copyNuvloPublishingError(std::string nuvloID, std::string toGroupID,
                                                       std::optional<std::string> afterNuvloID) {
    const auto generation = generation_;
    try {
        auto copying = copyNuvlo(std::move(nuvloID), std::move(toGroupID), std::move(afterNuvloID));
        co_await std::move(copying);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// A copy into the post's own group without a neighbour, so copyNuvlo files it in the section where
// the source stands in each view.
QCoro::Task<void> NuvloStore::duplicateNuvlo(std::string nuvloID) {
    const core::GroupData group = getGroupOfNuvlo(nuvloID);
    auto copying = copyNuvlo(std::move(nuvloID), group.groupID, std::nullopt);
    co_await std::move(copying);
}

QCoro::Task<void> NuvloStore::duplicateNuvloPublishingError(std::string nuvloID) {
    const auto generation = generation_;
    try {
        auto copying = duplicateNuvlo(std::move(nuvloID));
        co_await std::move(copying);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// Records that the current user has seen the post. The view time and the viewer entry change
// before the request goes out, and a failure puts both back and is rethrown.
QCoro::Task<void> NuvloStore::addNuvloLastView(std::string nuvloID) {
    const auto generation = generation_;
    const core::WorkspaceData workspace = getWorkspaceOfNuvlo(nuvloID);
    const auto cached = nuvlos.get().find(nuvloID);
    if (cached == nuvlos.get().end()) throw NuvloStoreError::invalidNuvloID(nuvloID);
    // What the undo needs is read before the first change: the old view time here, and below
    // whether the member was already a viewer. After markNuvloViewed the two cases could no longer
    // be told apart.
    const auto savedViewedAt = cached->second.lastViewInfo.lastViewedAt;
    const std::string memberID = workspace.userMemberInfo.memberID;

    const auto& viewers = cached->second.viewedMemberInfo.members;
    const bool wasViewer =
        std::any_of(viewers.begin(), viewers.end(), [&](const auto& member) { return member.memberID == memberID; });
    nuvlos.modify([&](auto& all) { all.at(nuvloID).lastViewInfo.lastViewedAt = runtime::Date::now(); });
    markNuvloViewed(memberID, nuvloID);

    const NuvloWebAPI endpoint = NuvloWebAPI::AddNuvloLastView{workspace.workspaceID, nuvloID,
                                                               AddNuvloLastViewPayload{memberID}};
    try {
        co_await detail::send<std::string>(webRepositoryClient_, endpoint);
    } catch (...) {
        if (generation == generation_) {
            // The post may have been removed while the request was out, and at() would then throw
            // in place of the original error.
            if (nuvlos.get().contains(nuvloID)) {
                nuvlos.modify([&](auto& all) { all.at(nuvloID).lastViewInfo.lastViewedAt = savedViewedAt; });
            }
            // Only the viewer entry this request added is withdrawn: a member who had viewed
            // the post before still has.
            if (!wasViewer) unmarkNuvloViewed(memberID, nuvloID);
        }
        throw;
    }
}

QCoro::Task<void> NuvloStore::addNuvloLastViewPublishingError(std::string nuvloID) {
    const auto generation = generation_;
    try {
        auto recording = addNuvloLastView(std::move(nuvloID));
        co_await std::move(recording);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// Turns the lookup's store error into an empty result, for steps that can go on without a group.
// Other exceptions pass through.
std::optional<core::GroupData> NuvloStore::groupOfCachedNuvlo(const std::string& nuvloID) const {
    try {
        return getGroupOfNuvlo(nuvloID);
    } catch (const NuvloStoreError&) {
        return std::nullopt;  // no loaded group: only the cache changes
    }
}

// Puts one post in the place of another, in the cache, in the workspace lists and in the views of
// the owning group. Without a loaded group the views are left alone.
void NuvloStore::replaceNuvlo(const core::NuvloData& oldNuvloArgument, const core::NuvloData& newNuvlo,
                              const std::optional<core::GroupData>& group) {
    // The caller may pass the cached entry itself, which the first step removes.
    const core::NuvloData oldNuvlo = oldNuvloArgument;
    // Resolved before the erase, while the old ID is still in the cache.
    const auto owner = group ? group : groupOfCachedNuvlo(oldNuvlo.nuvloID);
    nuvlos.modify([&](auto& all) {
        // Erase first, then insert: when both posts have the same ID, the other order would delete
        // the new one.
        all.erase(oldNuvlo.nuvloID);
        all.insert_or_assign(newNuvlo.nuvloID, newNuvlo);
    });
    // The workspace's list holds the post too: the service's post takes the local one's place.
    replaceInWorkspaceLists(oldNuvlo.nuvloID, newNuvlo.nuvloID);
    if (!owner) return;
    for (const auto& view : owner->viewInfo) replaceNuvloID(oldNuvlo, newNuvlo, view);
}

// Swaps an ID in the workspace lists, or takes it out when newID is empty. With T as the old and N
// as the new ID, [T, A] becomes [N, A], while [N, T, A] also becomes [N, A], because N is already
// listed and T is only dropped.
void NuvloStore::replaceInWorkspaceLists(const std::string& oldID, const std::optional<std::string>& newID) {
    bool listed = false;
    for (const auto& [workspaceID, list] : workspacesNuvloIDs.get()) {
        const auto& data = list.data();
        if (data && std::find(data->items.begin(), data->items.end(), oldID) != data->items.end()) listed = true;
    }
    // A read-only pass decides first, so modify is not called when there is nothing to change.
    if (!listed) return;
    workspacesNuvloIDs.modify([&](auto& all) {
        for (auto& [workspaceID, list] : all) {
            list.mutateData([&](Page<std::string>& page) {
                const auto found = std::find(page.items.begin(), page.items.end(), oldID);
                if (found == page.items.end()) return;
                // Decided for each list by itself: a change event may have listed the new post in
                // one workspace list and not in another.
                const bool newListed =
                    newID && std::find(page.items.begin(), page.items.end(), *newID) != page.items.end();
                if (newID && !newListed) {
                    *found = *newID;
                } else {
                    page.items.erase(found);
                }
            });
        }
    });
}

// Takes a post out of the cache and out of the views of its group; a group passed in spares the
// lookup by ID. Workspace lists are not touched, so a caller that wants those cleared also calls
// replaceInWorkspaceLists.
void NuvloStore::removeNuvlo(const std::string& nuvloID, const std::optional<core::GroupData>& group) {
    const auto owner = group ? group : groupOfCachedNuvlo(nuvloID);
    if (nuvlos.get().contains(nuvloID)) nuvlos.modify([&](auto& all) { all.erase(nuvloID); });
    if (!owner) return;
    for (const auto& view : owner->viewInfo) removeNuvloID(nuvloID, view);
}

// Files a cached post anew by removing and inserting it, so that its place follows from its
// present data. A post that is not cached, or whose group is not loaded, stays where it is.
void NuvloStore::moveNuvlo(const std::string& nuvloID) {
    const auto cached = nuvlos.get().find(nuvloID);
    if (cached == nuvlos.get().end()) return;
    // Copied out because removeNuvlo erases the entry the iterator points to.
    const core::NuvloData post = cached->second;
    const auto group = groupOfCachedNuvlo(nuvloID);
    if (!group) return;
    removeNuvlo(nuvloID, group);
    insertNuvlo(post, std::nullopt);
}

// Adds a member to the post's viewers once; a second call for the same member changes nothing, so
// the count does not grow with repeated views.
void NuvloStore::markNuvloViewed(const std::string& memberID, const std::string& nuvloID) {
    const auto cached = nuvlos.get().find(nuvloID);
    if (cached == nuvlos.get().end()) return;  // an uncached post is left alone
    const auto& viewers = cached->second.viewedMemberInfo.members;
    if (std::any_of(viewers.begin(), viewers.end(), [&](const auto& m) { return m.memberID == memberID; })) return;
    const auto all = members();
    const auto member = all.find(memberID);
    // A member who is not loaded is not counted either. The count and the list move together, and
    // unmarkNuvloViewed lowers the count only for a member it finds listed.
    if (member == all.end()) return;
    nuvlos.modify([&](auto& posts) {
        auto& info = posts.at(nuvloID).viewedMemberInfo;
        info.counts += 1;
        info.members.push_back(member->second);
    });
}

// Takes back what markNuvloViewed added. A post that is not cached or a member who is not listed
// leaves the count alone.
void NuvloStore::unmarkNuvloViewed(const std::string& memberID, const std::string& nuvloID) {
    const auto cached = nuvlos.get().find(nuvloID);
    if (cached == nuvlos.get().end()) return;
    const auto& viewers = cached->second.viewedMemberInfo.members;
    if (std::none_of(viewers.begin(), viewers.end(), [&](const auto& m) { return m.memberID == memberID; })) return;
    nuvlos.modify([&](auto& posts) {
        auto& info = posts.at(nuvloID).viewedMemberInfo;
        std::erase_if(info.members, [&](const auto& m) { return m.memberID == memberID; });
        // The count is stored apart from the member list and may already be 0, so it is kept from
        // going negative.
        info.counts = std::max<std::int64_t>(0, info.counts - 1);
    });
}

}  // namespace nuvlo::store
