// Stars of the signed-in member: the starred posts of a workspace and the star of one post.

#include "NuvloStore/Store/ListLoading.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/StoreRequests.h"

namespace nuvlo::store {

using API = NuvloWebAPI;

// Failures do not reach the caller: they are published and noted in the workspace's entry. That is
// the difference from the star actions below, which rethrow.
QCoro::Task<void> NuvloStore::loadStarredNuvlos(std::string workspaceID, std::string memberID) {
    const auto generation = generation_;
    // Only an entry that already exists is marked as loading. On a first load the map stays
    // without one until the answer or the failure is in.
    if (starredNuvloIDs.get().contains(workspaceID)) {
        starredNuvloIDs.modify([&](auto& all) { detail::markLoading(all, workspaceID); });
    }
    std::exception_ptr failure;
    try {
        ListNuvlosQuery query;
        query.memberID = memberID;
        query.starredByMemberID = memberID;
        const API endpoint = API::ListNuvlos{workspaceID, query};
        const auto page = co_await detail::send<Page<core::NuvloData>>(webRepositoryClient_, endpoint);
        ensureCurrent(generation);
        // The map takes just the post IDs, and they replace the earlier list of this workspace as
        // a whole instead of being appended.
        const auto ids = page.map([](const core::NuvloData& post) { return post.nuvloID; });
        starredNuvloIDs.modify(
            [&](auto& all) { all.insert_or_assign(workspaceID, Loadable<Page<std::string>>::loaded(ids)); });
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // After a reset the map has been emptied, and settling the failure now would bring back an
    // entry of the old session.
    if (generation != generation_) co_return;
    publish(failure, generation);
    starredNuvloIDs.modify([&](auto& all) { detail::settleFailure(all, workspaceID, failure); });
}

// Sets the star before the request and takes it back if that fails, then rethrows. A post that is
// not cached gets the same alreadyStarred error as one that has its star.
QCoro::Task<void> NuvloStore::starNuvlo(std::string nuvloID) {
    const auto generation = generation_;
    const auto post = nuvlos.get().find(nuvloID);
    if (post == nuvlos.get().end() || post->second.hasStarred) {
        throw NuvloStoreError::starError(NuvloStoreError::StarError::alreadyStarred);
    }
    // Looked up before the flag is set, so that a throw here leaves the post untouched.
    const auto workspace = getWorkspaceOfNuvlo(nuvloID);
    nuvlos.modify([&](auto& all) { all.at(nuvloID).hasStarred = true; });
    const API endpoint = API::StarNuvlo{workspace.workspaceID, nuvloID, StarNuvloPayload{workspace.userMemberInfo.memberID}};
    std::exception_ptr failure;
    try {
        co_await detail::send<std::string>(webRepositoryClient_, endpoint);
        ensureCurrent(generation);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The post may have left the cache during the request, and at() would then throw and hide the
    // real failure. A changed generation means the flag belongs to another session.
    if (generation == generation_ && nuvlos.get().contains(nuvloID)) {
        nuvlos.modify([&](auto& all) { all.at(nuvloID).hasStarred = false; });
    }
    std::rethrow_exception(failure);
}

// Publishes what starNuvlo throws, including the alreadyStarred refusal, which comes before any
// request.
QCoro::Task<void> NuvloStore::starNuvloPublishingError(std::string nuvloID) {
    const auto generation = generation_;
    try {
        auto starring = starNuvlo(nuvloID);
        co_await std::move(starring);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// The mirror of starNuvlo: the flag is cleared first, and an uncached post gives alreadyUnstarred
// just as one without a star does.
QCoro::Task<void> NuvloStore::unstarNuvlo(std::string nuvloID) {
    const auto generation = generation_;
    const auto post = nuvlos.get().find(nuvloID);
    if (post == nuvlos.get().end() || !post->second.hasStarred) {
        throw NuvloStoreError::starError(NuvloStoreError::StarError::alreadyUnstarred);
    }
    const auto workspace = getWorkspaceOfNuvlo(nuvloID);
    nuvlos.modify([&](auto& all) { all.at(nuvloID).hasStarred = false; });
    const API endpoint =
        API::UnstarNuvlo{workspace.workspaceID, nuvloID, UnstarNuvloPayload{workspace.userMemberInfo.memberID}};
    std::exception_ptr failure;
    try {
        co_await detail::send<std::string>(webRepositoryClient_, endpoint);
        ensureCurrent(generation);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A refused unstar sets the star back and is reported like a refused star.
    if (generation == generation_ && nuvlos.get().contains(nuvloID)) {
        nuvlos.modify([&](auto& all) { all.at(nuvloID).hasStarred = true; });
    }
    std::rethrow_exception(failure);
}

// Publishes a failure under the generation in which the action began, after unstarNuvlo has done
// its own rollback.
QCoro::Task<void> NuvloStore::unstarNuvloPublishingError(std::string nuvloID) {
    const auto generation = generation_;
    try {
        auto unstarring = unstarNuvlo(nuvloID);
        co_await std::move(unstarring);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

}  // namespace nuvlo::store
