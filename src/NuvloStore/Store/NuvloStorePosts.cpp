// The workspace's post list (paged by time), single posts by ID, and new posts.

#include "NuvloRuntime/Clock.h"
#include "NuvloStore/Store/ListLoading.h"
#include "NuvloStore/Store/ListPaging.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/StoreRequests.h"
#include "OrvaneEssentials/Collections.h"

namespace nuvlo::store {

using API = NuvloWebAPI;

namespace {

// The page size of the workspace list; fetchNuvlo asks for a single post and sets its own limit.
constexpr std::int64_t kPageLimit = 20;

// The workspace list holds IDs only, while the posts themselves go into the cache.
NuvloStore::Page<std::string> idsOf(const NuvloStore::Page<core::NuvloData>& page) {
    return page.map([](const core::NuvloData& post) { return post.nuvloID; });
}

}  // namespace

// Loads one page of the workspace's list and merges it by direction: older pages go to the end,
// newer ones to the front, and a refresh replaces the list. A failure is settled in the list's
// state and rethrown.
QCoro::Task<void> NuvloStore::fetchWorkspaceNuvlos(std::string workspaceID, LoadMoreOption option, bool silent) {
    const auto generation = generation_;
    // Only an existing list can be marked as loading; the first load of a workspace creates its
    // entry when the page is filed.
    if (!silent && workspacesNuvloIDs.get().contains(workspaceID)) {
        workspacesNuvloIDs.modify([&](auto& all) { detail::markLoading(all, workspaceID); });
    }
    std::exception_ptr failure;
    try {
        // Inside the try block on purpose: the list may already be marked as loading, and an
        // unknown workspace has to reach the settling step below to end that state.
        const auto all = workspaces();
        const auto workspace = all.find(workspaceID);
        if (workspace == all.end()) throw NuvloStoreError::invalidWorkspaceID(workspaceID);

        ListNuvlosQuery query;
        query.workspaceID = workspaceID;
        query.memberID = workspace->second.userMemberInfo.memberID;
        query.limit = kPageLimit;
        switch (option.kind) {
            case LoadMoreOption::Kind::older: {
                // A date from the caller comes before the stored cursor. With neither a date nor a
                // loaded list the query has no bound, which makes it the first load.
                query.until = option.date;
                const auto entry = workspacesNuvloIDs.get().find(workspaceID);
                if (!query.until && entry != workspacesNuvloIDs.get().end() && entry->second.data()) {
                    // A list that has reached its end has no older page (asking without a
                    // cursor would bring the newest page again and file it as older). The end
                    // of a list is no error.
                    if (!entry->second.data()->nextTs) {
                        workspacesNuvloIDs.modify([&](auto& lists) { detail::endLoading(lists, workspaceID); });
                        co_return;
                    }
                    query.until = entry->second.data()->nextTs;
                }
                query.order = ListOrder::desc;
                break;
            }
            case LoadMoreOption::Kind::newer:
                query.until = option.date;
                // Ascending order brings the posts that follow the given date first. In descending
                // order a page of 20 would hold the newest posts and leave a gap above the list
                // when more than 20 are new.
                query.order = ListOrder::asc;
                break;
            case LoadMoreOption::Kind::refresh:
                // The present time as upper bound with descending order gives the newest page.
                query.until = clock_.currentDate();
                query.order = ListOrder::desc;
                break;
        }

        const API endpoint = API::ListNuvlos{workspaceID, query};
        auto page = co_await detail::send<Page<core::NuvloData>>(webRepositoryClient_, endpoint);
        ensureCurrent(generation);
        // Newer posts come oldest first; the list is newest first.
        if (option.kind == LoadMoreOption::Kind::newer) page.items = paging::newestFirst(std::move(page.items));
        // Cached before the IDs are listed, so that the list does not name posts the cache has yet
        // to receive.
        for (const auto& post : page.items) storeNuvlo(post);

        const auto ids = idsOf(page);
        // The stored list is read again here and not before the request, because change events may
        // have altered it in the meantime.
        workspacesNuvloIDs.modify([&](auto& lists) {
            const auto entry = lists.find(workspaceID);
            const std::optional<Page<std::string>> stored =
                entry == lists.end() ? std::nullopt : entry->second.data();
            // The page alone becomes the list on a refresh, or when no data is stored yet. With
            // [C, B] stored, an older page [A] gives [C, B, A] and a newer page [D] gives [D, C,
            // B].
            Page<std::string> merged = ids;
            if (stored && option.kind == LoadMoreOption::Kind::older) {
                merged = stored->appending(ids, false);
            } else if (stored && option.kind == LoadMoreOption::Kind::newer) {
                merged = stored->prepending(ids, false);
            }
            lists.insert_or_assign(workspaceID, Loadable<Page<std::string>>::loaded(std::move(merged)));
        });
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Settles the list's state only if the generation is unchanged; the rethrow below happens
    // either way.
    if (generation == generation_) {
        workspacesNuvloIDs.modify([&](auto& all) { detail::settleFailure(all, workspaceID, failure); });
    }
    std::rethrow_exception(failure);
}

// Runs fetchWorkspaceNuvlos and publishes its error, for callers that do not await a result.
QCoro::Task<void> NuvloStore::loadWorkspaceNuvlos(std::string workspaceID, LoadMoreOption option, bool silent) {
    const auto generation = generation_;
    try {
        auto fetching = fetchWorkspaceNuvlos(workspaceID, option, silent);
        co_await std::move(fetching);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// Gets one post by ID through the list endpoint, narrowed to that ID with a limit of 1. The
// workspace has to be loaded, because the request carries the user's member ID in it.
QCoro::Task<core::NuvloData> NuvloStore::fetchNuvlo(std::string workspaceID, std::string nuvloID) {
    const auto generation = generation_;
    const auto all = workspaces();
    const auto workspace = all.find(workspaceID);
    if (workspace == all.end()) throw NuvloStoreError::invalidWorkspaceID(workspaceID);
    ListNuvlosQuery query;
    query.workspaceID = workspaceID;
    query.nuvloID = nuvloID;
    query.memberID = workspace->second.userMemberInfo.memberID;
    query.limit = 1;
    const API endpoint = API::ListNuvlos{workspaceID, query};
    const auto page = co_await detail::send<Page<core::NuvloData>>(webRepositoryClient_, endpoint);
    ensureCurrent(generation);
    // An empty page is a regular answer of the list endpoint, so a post that does not exist has to
    // be turned into an error here.
    if (page.items.empty()) throw NuvloStoreError::lodableError(orvane::essentials::LoadableError::notFound());
    core::NuvloData post = page.items.front();
    // Refreshes the cached post and leaves the lists alone: a post fetched this way is not added
    // to a view or to the workspace list.
    nuvlos.modify([&](auto& posts) { posts.insert_or_assign(post.nuvloID, post); });
    co_return post;
}

// Creates a post and files it once the service has answered. Unlike copyNuvlo it lists nothing
// beforehand, so a failure needs no undo and goes straight to the caller.
QCoro::Task<core::NuvloData> NuvloStore::createPost(std::optional<std::string> workspaceID, std::string groupID,
                                                    std::vector<core::NuvloBlock> blocks,
                                                    std::vector<std::string> mentionedMemberIDs,
                                                    std::vector<std::string> referNuvloIDs,
                                                    std::vector<std::string> medias, std::vector<std::string> files) {
    const auto generation = generation_;
    std::optional<core::WorkspaceData> workspace;
    if (workspaceID) {
        const auto all = workspaces();
        if (const auto found = all.find(*workspaceID); found != all.end()) workspace = found->second;
    }
    // Also covers a workspace ID that was given but is not loaded: the group's own workspace is
    // used then, and the lookup throws if that is missing too.
    if (!workspace) workspace = getWorkspaceOfGroup(groupID);

    CreatePostPayload payload;
    // The author is the user's member in the workspace found above, which is also the one the
    // request is sent to.
    payload.authorMemberID = workspace->userMemberInfo.memberID;
    payload.blocks = std::move(blocks);
    payload.mentionedMemberIDs = std::move(mentionedMemberIDs);
    payload.referNuvloIDs = std::move(referNuvloIDs);
    payload.medias = std::move(medias);
    payload.files = std::move(files);
    const API endpoint = API::CreatePost{workspace->workspaceID, groupID, std::move(payload)};
    core::NuvloData created = co_await detail::send<core::NuvloData>(webRepositoryClient_, endpoint);
    ensureCurrent(generation);
    // Filed without a neighbour, from the service's version of the post, so it has its final ID
    // from the start and no later swap is needed.
    insertNuvlo(created, std::nullopt);
    co_return created;
}

}  // namespace nuvlo::store
