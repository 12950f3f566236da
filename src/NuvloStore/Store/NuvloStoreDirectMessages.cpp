// A workspace's direct-message conversations, each a post shared by two members.

#include "NuvloRuntime/Clock.h"
#include "NuvloStore/Store/ListLoading.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/StoreRequests.h"
#include "OrvaneEssentials/Collections.h"

namespace nuvlo::store {

using API = NuvloWebAPI;

namespace {

// Applies to older, newer and refresh loads alike.
constexpr std::int64_t kPageLimit = 20;

}  // namespace

// Fetches one page of conversations, stores the posts, files their IDs under the workspace and
// returns the page. Errors are thrown to the caller and not published here; loadDirectMessages
// does that. An unknown workspace throws before any list is marked as loading.
QCoro::Task<NuvloStore::Page<core::NuvloData>> NuvloStore::fetchDirectMessages(std::string workspaceID,
                                                                               LoadMoreOption option, bool silent) {
    const auto generation = generation_;
    // Held in a local because the workspace iterator points into it and is read again when the
    // request is built.
    const auto all = workspaces();
    const auto workspace = all.find(workspaceID);
    if (workspace == all.end()) throw NuvloStoreError::invalidWorkspaceID(workspaceID);
    // The silent flag governs only this mark: a silent load that fails still settles the list and
    // still throws.
    if (!silent && workspacesDirectMessageIDs.get().contains(workspaceID)) {
        workspacesDirectMessageIDs.modify([&](auto& lists) { detail::markLoading(lists, workspaceID); });
    }
    std::exception_ptr failure;
    try {
        const auto now = clock_.currentDate();
        const auto entry = workspacesDirectMessageIDs.get().find(workspaceID);
        // Copied out of the map, and empty both when there is no entry and when the entry has no
        // data.
        const std::optional<Page<std::string>> stored =
            entry == workspacesDirectMessageIDs.get().end() ? std::nullopt : entry->second.data();
        ListQuery query;
        query.limit = kPageLimit;
        // The default for older and refresh; newer overrides it below.
        query.order = ListOrder::desc;
        switch (option.kind) {
            case LoadMoreOption::Kind::older:
                // The caller's date comes first, then the stored cursor, then now. Without a date
                // and with nextTs at 500 the query carries 500; with no list loaded it carries the
                // current time.
                query.until = option.date ? option.date : stored ? stored->nextTs : std::nullopt;
                if (!query.until) query.until = now;
                break;
            case LoadMoreOption::Kind::newer: {
                // The same order of preference, but the fallback is the updateAt of the first
                // listed conversation instead of the cursor.
                query.until = option.date;
                if (!query.until) {
                    // The lists hold only IDs, so they are resolved to posts first in order to
                    // read a time. Resolving gives one map per workspace, which mergedDictionary
                    // joins into one.
                    const auto resolved =
                        orvane::essentials::mergedDictionary(resolveDirectMessageLists(workspacesDirectMessageIDs.get()));
                    const auto list = resolved.find(workspaceID);
                    if (list != resolved.end() && list->second.data() && !list->second.data()->items.empty()) {
                        query.until = list->second.data()->items.front().updateAt;
                    }
                }
                if (!query.until) query.until = now;
                query.order = ListOrder::asc;
                break;
            }
            case LoadMoreOption::Kind::refresh: query.until = now; break;
        }
        const API endpoint =
            API::ListWorkspaceDirectMessages{workspaceID, workspace->second.userMemberInfo.memberID, query};
        auto page = co_await detail::send<Page<core::NuvloData>>(webRepositoryClient_, endpoint);
        // Must pass before the posts are stored, so that a late answer from an earlier generation
        // leaves the current state alone.
        ensureCurrent(generation);
        // Posts go in before their IDs are listed, because resolveDirectMessageLists drops an ID
        // whose post it can't find.
        for (const auto& post : page.items) storeNuvlo(post);
        const auto ids = page.map([](const core::NuvloData& post) { return post.nuvloID; });
        workspacesDirectMessageIDs.modify(
            [&](auto& lists) { lists.insert_or_assign(workspaceID, Loadable<Page<std::string>>::loaded(ids)); });
        co_return page;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed page leaves the list failed with what it held, not loading.
    if (generation == generation_) {
        workspacesDirectMessageIDs.modify([&](auto& lists) { detail::settleFailure(lists, workspaceID, failure); });
    }
    // Thrown even when the generation has changed and the list was left alone, so a waiting caller
    // learns that it gets no page.
    std::rethrow_exception(failure);
}

// Runs the fetch for its effect on the store: the returned page is discarded and a failure goes to
// publish with the generation in which the load began.
QCoro::Task<void> NuvloStore::loadDirectMessages(std::string workspaceID, LoadMoreOption option, bool silent) {
    const auto generation = generation_;
    try {
        auto fetching = fetchDirectMessages(workspaceID, option, silent);
        co_await std::move(fetching);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// Opens a conversation on the server and lists it once the answer is there. Nothing is changed
// beforehand, so a failure needs no rollback and simply reaches the caller.
QCoro::Task<core::NuvloData> NuvloStore::createDirectMessage(std::string workspaceID, std::string memberID,
                                                             std::string targetMemberID) {
    const auto generation = generation_;
    // The conversation is opened as the signed-in member of that workspace, whatever member ID
    // the caller had at hand.
    (void)memberID;
    const auto all = workspaces();
    const auto workspace = all.find(workspaceID);
    if (workspace == all.end()) throw NuvloStoreError::invalidWorkspaceID(workspaceID);
    const API endpoint = API::CreateWorkspaceDirectMessage{workspaceID, workspace->second.userMemberInfo.memberID,
                                                           CreateDirectMessagePayload{targetMemberID}};
    core::NuvloData conversation = co_await detail::send<core::NuvloData>(webRepositoryClient_, endpoint);
    ensureCurrent(generation);
    // The post is stored before its ID is listed, for the same reason as in fetchDirectMessages.
    insertNuvlo(conversation, std::nullopt);
    const auto entry = workspacesDirectMessageIDs.get().find(workspaceID);
    // Without loaded data there is no list to add to; creating one here would pass a single
    // conversation off as a loaded page.
    if (entry != workspacesDirectMessageIDs.get().end() && entry->second.data()) {
        const auto& stored = *entry->second.data();
        // The answer may be a conversation that is already listed; it then keeps its place instead
        // of appearing twice.
        if (std::find(stored.items.begin(), stored.items.end(), conversation.nuvloID) == stored.items.end()) {
            // The new conversation goes first, and the old cursor is kept so that older pages
            // continue where they left off. With b, c listed and a created, the list reads a, b,
            // c.
            Page<std::string> listed{{conversation.nuvloID}, stored.nextTs};
            listed.items.insert(listed.items.end(), stored.items.begin(), stored.items.end());
            workspacesDirectMessageIDs.modify([&](auto& lists) {
                lists.insert_or_assign(workspaceID, Loadable<Page<std::string>>::loaded(std::move(listed)));
            });
        }
    }
    co_return conversation;
}

// Stores the workspace's unread count as the server reports it. The count is written only after a
// successful answer, so a failure leaves the former number standing.
QCoro::Task<void> NuvloStore::loadDirectMessagesUnreadCount(std::string workspaceID) {
    const auto generation = generation_;
    try {
        const auto all = workspaces();
        const auto workspace = all.find(workspaceID);
        // Thrown inside the try, so an unknown workspace is published like a failed request and
        // doesn't reach the caller.
        if (workspace == all.end()) throw NuvloStoreError::invalidWorkspaceID(workspaceID);
        const API endpoint =
            API::GetWorkspaceDirectMessagesUnreadCount{workspaceID, workspace->second.userMemberInfo.memberID};
        const auto answer = co_await detail::send<DirectMessagesUnreadCountResponse>(webRepositoryClient_, endpoint);
        ensureCurrent(generation);
        workspacesDirectMessagesUnreadCount.modify(
            [&](auto& counts) { counts.insert_or_assign(workspaceID, answer.unreadCount); });
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

std::vector<std::map<std::string, NuvloStore::Loadable<NuvloStore::Page<core::NuvloData>>>>
NuvloStore::resolveDirectMessageLists(const std::map<std::string, Loadable<Page<std::string>>>& lists) const {
    std::vector<std::map<std::string, Loadable<Page<core::NuvloData>>>> resolved;
    const auto& posts = nuvlos.get();
    for (const auto& [workspaceID, list] : lists) {
        resolved.push_back({{workspaceID, list.map([&](const Page<std::string>& page) {
                                 // An ID without a stored post is left out: for a, b, c with b
                                 // missing, the page holds a and c. The listed order stays.
                                 return page.compactMap([&](const std::string& id) {
                                     const auto post = posts.find(id);
                                     return post == posts.end() ? std::nullopt
                                                                : std::optional<core::NuvloData>(post->second);
                                 });
                             })}});
    }
    return resolved;
}

}  // namespace nuvlo::store
