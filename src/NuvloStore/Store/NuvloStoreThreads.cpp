// A workspace's threads, most recently updated first, and the count of unread threads.

#include <algorithm>
#include <limits>

#include "NuvloRuntime/Clock.h"
#include "NuvloStore/Store/ListLoading.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/StoreRequests.h"

namespace nuvlo::store {

using API = NuvloWebAPI;

namespace {

constexpr std::int64_t kPageLimit = 20;
constexpr std::int64_t kNewerLimit = 1000;

}  // namespace

QCoro::Task<void> NuvloStore::loadWorkspaceThreads(std::string workspaceID, LoadMoreOption option, bool silent) {
    const auto generation = generation_;
    const auto all = workspaces();
    const auto workspace = all.find(workspaceID);
    if (workspace == all.end()) co_return;
    if (!silent && workspaceThreadIDs.get().contains(workspaceID)) {
        workspaceThreadIDs.modify([&](auto& lists) { detail::markLoading(lists, workspaceID); });
    }
    std::exception_ptr failure;
    try {
        const auto now = clock_.currentDate();
        const auto entry = workspaceThreadIDs.get().find(workspaceID);
        const std::optional<Page<std::string>> stored =
            entry == workspaceThreadIDs.get().end() ? std::nullopt : entry->second.data();
        ListQuery query;
        query.limit = kPageLimit;
        query.order = ListOrder::desc;
        switch (option.kind) {
            case LoadMoreOption::Kind::older:
                query.until = option.date ? option.date : stored ? stored->nextTs : std::nullopt;
                if (!query.until) query.until = now;
                break;
            case LoadMoreOption::Kind::newer:
                query.until = option.date;
                if (!query.until && stored) {
                    for (const auto& id : stored->items) {
                        if (const auto post = nuvlos.get().find(id); post != nuvlos.get().end()) {
                            query.until = post->second.updateAt;
                            break;
                        }
                    }
                }
                if (!query.until) query.until = now;
                query.limit = kNewerLimit;
                query.order = ListOrder::asc;
                break;
            case LoadMoreOption::Kind::refresh: query.until = now; break;
        }
        const API endpoint =
            API::ListWorkspaceThreads{workspaceID, workspace->second.userMemberInfo.memberID, query};
        auto page = co_await detail::send<Page<core::NuvloData>>(webRepositoryClient_, endpoint);
        ensureCurrent(generation);
        for (const auto& post : page.items) storeNuvlo(post);
        auto ids = page.map([](const core::NuvloData& post) { return post.nuvloID; });
        if (option.kind == LoadMoreOption::Kind::newer) {
            // Asked for oldest first; the list is most recently updated first.
            std::stable_sort(ids.items.begin(), ids.items.end(),
                             [&](const std::string& a, const std::string& b) { return isThreadNewer(a, b); });
        }
        workspaceThreadIDs.modify([&](auto& lists) {
            const auto current = lists.find(workspaceID);
            const std::optional<Page<std::string>> now =
                current == lists.end() ? std::nullopt : current->second.data();
            Page<std::string> merged = ids;
            if (now && option.kind == LoadMoreOption::Kind::newer) merged = now->prepending(ids, false);
            if (now && option.kind == LoadMoreOption::Kind::older) merged = now->appending(ids, false);
            lists.insert_or_assign(workspaceID, Loadable<Page<std::string>>::loaded(std::move(merged)));
        });
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation != generation_) co_return;
    publish(failure, generation);
    workspaceThreadIDs.modify([&](auto& lists) { detail::settleFailure(lists, workspaceID, failure); });
}

QCoro::Task<std::int64_t> NuvloStore::fetchThreadsUnreadCount(std::string workspaceID) {
    const auto generation = generation_;
    const auto all = workspaces();
    const auto workspace = all.find(workspaceID);
    if (workspace == all.end()) throw NuvloStoreError::invalidWorkspaceID(workspaceID);
    const API endpoint = API::GetWorkspaceThreadsUnreadCount{workspaceID, workspace->second.userMemberInfo.memberID};
    const auto answer = co_await detail::send<ThreadsUnreadCountResponse>(webRepositoryClient_, endpoint);
    ensureCurrent(generation);
    const std::int64_t count = answer.unreadCount;
    co_return count;
}

QCoro::Task<void> NuvloStore::loadThreadsUnreadCount(std::string workspaceID) {
    const auto generation = generation_;
    try {
        auto fetching = fetchThreadsUnreadCount(workspaceID);
        const std::int64_t count = co_await std::move(fetching);
        workspacesThreadsUnreadCount.modify([&](auto& counts) { counts.insert_or_assign(workspaceID, count); });
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

QCoro::Task<void> NuvloStore::loadWorkspacesThreadsUnreadCount() {
    const auto generation = generation_;
    try {
        for (const auto& entry : workspaces()) {
            const std::string& workspaceID = entry.first;
            auto fetching = fetchThreadsUnreadCount(workspaceID);
            const std::int64_t count = co_await std::move(fetching);
            workspacesThreadsUnreadCount.modify([&](auto& counts) { counts.insert_or_assign(workspaceID, count); });
        }
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

bool NuvloStore::isThreadNewer(const std::string& a, const std::string& b) const {
    const auto dateOf = [&](const std::string& id) {
        const auto post = nuvlos.get().find(id);
        if (post == nuvlos.get().end() || !post->second.updateAt) return runtime::Date::fromSecondsSince1970(std::numeric_limits<double>::lowest());
        return *post->second.updateAt;
    };
    return dateOf(a) > dateOf(b);
}

void NuvloStore::sortWorkspaceThreads(const std::string& workspaceID) {
    if (!workspaceThreadIDs.get().contains(workspaceID)) return;
    workspaceThreadIDs.modify([&](auto& lists) {
        lists.at(workspaceID).mutateData([&](Page<std::string>& page) {
            std::stable_sort(page.items.begin(), page.items.end(),
                             [&](const std::string& a, const std::string& b) { return isThreadNewer(a, b); });
        });
    });
}

void NuvloStore::resolveWorkspaceThreads(const std::map<std::string, Loadable<Page<std::string>>>& lists,
                                         std::map<std::string, Loadable<Page<core::NuvloData>>>& into) const {
    const auto& posts = nuvlos.get();
    for (const auto& [workspaceID, list] : lists) {
        into.insert_or_assign(workspaceID, list.map([&](const Page<std::string>& page) {
            return page.compactMap([&](const std::string& id) {
                const auto post = posts.find(id);
                return post == posts.end() ? std::nullopt : std::optional<core::NuvloData>(post->second);
            });
        }));
    }
}

void NuvloStore::resetWorkspaceThreads(const std::string& workspaceID) {
    workspaceThreadIDs.modify([&](auto& lists) {
        lists.insert_or_assign(workspaceID, Loadable<Page<std::string>>::loaded({{}, clock_.currentDate()}));
    });
}

}  // namespace nuvlo::store
