// The pinned posts of a group, highest rank first.

#include <algorithm>

#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/StoreRequests.h"

namespace nuvlo::store {

using API = NuvloWebAPI;

// Replaces the group's pinned list with the one the service returns, asked for as the user's own
// member of the workspace. Failures are published here and not thrown, so the load methods below
// can await this without a catch of their own.
QCoro::Task<void> NuvloStore::fetchGroupPinNuvlos(std::string workspaceID, std::string groupID) {
    // Taken before the first suspension and compared after it: if generation_ has changed while
    // the request was out, the answer and the failure both belong to an earlier state and must not
    // touch the lists.
    const auto generation = generation_;
    std::exception_ptr failure;
    try {
        const auto workspace = getWorkspaceOfGroup(groupID);
        const API endpoint =
            API::ListPinNuvlos{workspaceID, groupID, ListPinNuvloQuery{workspace.userMemberInfo.memberID}};
        const auto page = co_await detail::send<Page<core::NuvloData>>(webRepositoryClient_, endpoint);
        ensureCurrent(generation);
        // The posts enter the cache before their IDs are listed, so a reader of the pinned list
        // can find each post it names.
        nuvlos.modify([&](auto& all) {
            for (const auto& post : page.items) all.insert_or_assign(post.nuvloID, post);
        });
        // The IDs keep the order of the page, which is the rank order the pinned list is shown in.
        std::vector<std::string> ids;
        for (const auto& post : page.items) ids.push_back(post.nuvloID);
        groupsPinNuvloIDs.modify([&](auto& all) { all.insert_or_assign(groupID, std::move(ids)); });
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation != generation_) co_return;
    publish(failure, generation);
    // After a failure a list that was already loaded is emptied, while a group without a list
    // stays without one. The two states differ for unpinNuvlo, which looks for the list first and
    // then for the post.
    if (groupsPinNuvloIDs.get().contains(groupID)) {
        groupsPinNuvloIDs.modify([&](auto& all) { all.at(groupID).clear(); });
    }
}

// Takes the workspace from the caller or, without one, from the group. A group whose workspace
// cannot be found ends here with a published error and no request.
QCoro::Task<void> NuvloStore::loadGroupPinNuvlos(std::optional<std::string> workspaceID, std::string groupID) {
    const auto generation = generation_;
    std::string resolved;
    if (workspaceID) {
        resolved = *workspaceID;
    } else {
        try {
            resolved = getWorkspaceOfGroup(groupID).workspaceID;
        } catch (...) {
            publish(std::current_exception(), generation);
            co_return;
        }
    }
    auto loading = fetchGroupPinNuvlos(resolved, groupID);
    co_await std::move(loading);
}

// Does nothing, and reports nothing, when no workspace or no group is selected. Both IDs are
// copied before the await, so a change of selection meanwhile does not redirect the running load.
QCoro::Task<void> NuvloStore::loadCurrentGroupPinNuvlos() {
    const auto workspaceID = currentWorkspaceID();
    const auto groupID = currentGroupID.get();
    if (!workspaceID || !groupID) co_return;
    auto loading = fetchGroupPinNuvlos(*workspaceID, *groupID);
    co_await std::move(loading);
}

// Shows the pin at once and sends the request afterwards; a failure takes the change back and is
// rethrown. Both lookups come before the first change, so if they throw there is nothing to undo.
QCoro::Task<std::string> NuvloStore::pinNuvlo(std::string nuvloID) {
    const auto generation = generation_;
    const auto group = getGroupOfNuvlo(nuvloID);
    const auto workspace = getWorkspaceOfGroup(group.groupID);
    // Used again after the await, when the post may have left the cache; without the check at()
    // would throw. The captured references stay valid because the parameters and locals live in
    // the coroutine frame.
    const auto setPinned = [&](bool pinned) {
        if (nuvlos.get().contains(nuvloID)) nuvlos.modify([&](auto& all) { all.at(nuvloID).isPinned = pinned; });
    };
    setPinned(true);
    // A new pin goes to the front as the highest rank: pinning C in [A, B] gives [C, A, B]. A
    // group whose list is not loaded gets none here, since a list of one post would pass for the
    // whole.
    if (groupsPinNuvloIDs.get().contains(group.groupID)) {
        groupsPinNuvloIDs.modify([&](auto& all) {
            auto& ids = all.at(group.groupID);
            ids.insert(ids.begin(), nuvloID);
        });
    }
    const API endpoint =
        API::PinNuvlo{workspace.workspaceID, group.groupID, nuvloID, PinNuvloPayload{workspace.userMemberInfo.memberID}};
    std::exception_ptr failure;
    try {
        std::string answer = co_await detail::send<std::string>(webRepositoryClient_, endpoint);
        ensureCurrent(generation);
        co_return answer;
    } catch (...) {
        failure = std::current_exception();
    }
    // The undo works by ID and not by position, because the list may have changed during the
    // request. In a newer generation the lists are left alone and only the error goes on to the
    // caller.
    if (generation == generation_) {
        setPinned(false);
        if (groupsPinNuvloIDs.get().contains(group.groupID)) {
            groupsPinNuvloIDs.modify([&](auto& all) { std::erase(all.at(group.groupID), nuvloID); });
        }
    }
    std::rethrow_exception(failure);
}

// For callers that do not handle errors themselves: the failure goes to publish with the
// generation in which the call began.
QCoro::Task<void> NuvloStore::pinNuvloPublishingError(std::string nuvloID) {
    const auto generation = generation_;
    try {
        auto pinning = pinNuvlo(nuvloID);
        co_await std::move(pinning);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// The counterpart of pinNuvlo: the post leaves the list at once and returns to its old place if
// the request fails. A group without a list and a list without the post both count as already
// unpinned, and both throw before anything changes.
QCoro::Task<std::string> NuvloStore::unpinNuvlo(std::string nuvloID) {
    const auto generation = generation_;
    const auto group = getGroupOfNuvlo(nuvloID);
    const auto workspace = getWorkspaceOfGroup(group.groupID);
    const auto list = groupsPinNuvloIDs.get().find(group.groupID);
    if (list == groupsPinNuvloIDs.get().end()) throw NuvloStoreError::pinError(NuvloStoreError::PinError::alreadyUnpinned);
    const auto found = std::find(list->second.begin(), list->second.end(), nuvloID);
    if (found == list->second.end()) throw NuvloStoreError::pinError(NuvloStoreError::PinError::alreadyUnpinned);
    // The position is kept as a number because the iterators do not outlive the erase. Unpinning B
    // from [A, B, C] keeps 1 and leaves [A, C]; a failure inserts B at min(1, 2) = 1, which
    // restores [A, B, C].
    const auto index = static_cast<std::size_t>(found - list->second.begin());

    const auto setPinned = [&](bool pinned) {
        if (nuvlos.get().contains(nuvloID)) nuvlos.modify([&](auto& all) { all.at(nuvloID).isPinned = pinned; });
    };
    setPinned(false);
    groupsPinNuvloIDs.modify([&](auto& all) {
        auto& ids = all.at(group.groupID);
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(index));
    });
    const API endpoint = API::UnpinNuvlo{workspace.workspaceID, group.groupID, nuvloID};
    std::exception_ptr failure;
    try {
        std::string answer = co_await detail::send<std::string>(webRepositoryClient_, endpoint);
        ensureCurrent(generation);
        co_return answer;
    } catch (...) {
        failure = std::current_exception();
    }
    // The group's list is looked up again, since it may have been dropped during the request, and
    // at() needs it to exist.
    if (generation == generation_) {
        setPinned(true);
        if (groupsPinNuvloIDs.get().contains(group.groupID)) {
            groupsPinNuvloIDs.modify([&](auto& all) {
                auto& ids = all.at(group.groupID);
                // A list that got shorter meanwhile takes the post back at its end.
                ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(std::min(index, ids.size())), nuvloID);
            });
        }
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> NuvloStore::unpinNuvloPublishingError(std::string nuvloID) {
    const auto generation = generation_;
    try {
        auto unpinning = unpinNuvlo(nuvloID);
        co_await std::move(unpinning);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// Caches the post as given, isPinned included, and lists it in the group. It serves for a new pin
// and for a move within the list: C placed with afterNuvloID B turns [A, B, C] into [A, C, B].
void NuvloStore::insertPinnedNuvlo(const core::NuvloData& nuvlo, const std::string& groupID,
                                   const std::optional<std::string>& afterNuvloID) {
    nuvlos.modify([&](auto& all) { all.insert_or_assign(nuvlo.nuvloID, nuvlo); });
    groupsPinNuvloIDs.modify([&](auto& all) {
        // Creates the list when the group has none, unlike pinNuvlo, which leaves such a group
        // alone.
        auto& ids = all[groupID];
        // The old entry goes first, so the post is not listed twice and the position found below
        // is not shifted by the erase. A post named as its own neighbour is no longer found and
        // goes last.
        std::erase(ids, nuvlo.nuvloID);
        // The post takes the place of `afterNuvloID`, just before it; without one that is
        // listed it goes last.
        const auto at = afterNuvloID ? std::find(ids.begin(), ids.end(), *afterNuvloID) : ids.end();
        ids.insert(at, nuvlo.nuvloID);
    });
}

}  // namespace nuvlo::store
