// Paging the sections of a group view: older pages by the section's own cursor, a fresh first
// page, and newer posts page after page until the section has caught up.

#include "NuvloRuntime/Clock.h"
#include "NuvloStore/Store/ListLoading.h"
#include "NuvloStore/Store/ListPaging.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/StoreRequests.h"

namespace nuvlo::store {

using API = NuvloWebAPI;

namespace {

// The page size for queries built here. A cursor from an earlier page is sent on as it came.
constexpr std::int64_t kPageLimit = 20;

// Posts live in the shared cache and the sections hold only their IDs, so each page is reduced to
// IDs before it is merged.
NuvloStore::QueryPage<std::string> idsOf(const NuvloStore::QueryPage<core::NuvloData>& page) {
    return page.map([](const core::NuvloData& post) { return post.nuvloID; });
}

}  // namespace

// Tells a cancelled request from a real failure, whether the cancellation comes as a LoadableError
// itself or inside a NuvloStoreError. The type can only be seen by rethrowing, so the pointer must
// not be null.
bool detail::isCancellation(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const orvane::essentials::LoadableError& error) {
        return error.kind() == orvane::essentials::LoadableError::Kind::cancelled;
    } catch (const NuvloStoreError& error) {
        return error.loadable() && error.loadable()->kind() == orvane::essentials::LoadableError::Kind::cancelled;
    } catch (...) {
        return false;
    }
}

// The entry point for paging a section. It picks the fetch for the direction asked for and
// publishes any failure instead of throwing it. The silent flag matters for older and refresh
// only, as the newer path sets no loading state.
QCoro::Task<void> NuvloStore::loadViewNuvlos(std::string viewID, std::string sectionKey, LoadMoreOption option,
                                             bool silent) {
    const auto generation = generation_;
    std::exception_ptr failure;
    try {
        const auto group = getGroupOfView(viewID);
        const auto workspace = getWorkspaceOfGroup(group.groupID);
        switch (option.kind) {
            case LoadMoreOption::Kind::newer: {
                const auto allViews = views();
                const auto view = allViews.find(viewID);
                if (view == allViews.end()) throw NuvloStoreError::invalidViewID(viewID);
                const auto after = option.date.value_or(clock_.currentDate());
                // This date bounds the first request only; after that fetchNewerViewNuvlos follows
                // the cursor of each page.
                std::optional<core::NextQuery> query =
                    paging::sectionTimeQuery(workspace, view->second, sectionKey, after, false, kPageLimit);
                auto fetching = fetchNewerViewNuvlos(viewID, sectionKey, std::move(query));
                co_await std::move(fetching);
                break;
            }
            case LoadMoreOption::Kind::older: {
                // Without a date this goes on from the section's stored cursor.
                auto fetching = fetchViewNuvlos(viewID, sectionKey, option.date, silent, false);
                co_await std::move(fetching);
                break;
            }
            case LoadMoreOption::Kind::refresh: {
                // The present time serves as the upper bound, so the newest page comes back, and
                // the last argument makes it replace the section's list.
                auto fetching = fetchViewNuvlos(viewID, sectionKey, clock_.currentDate(), silent, true);
                co_await std::move(fetching);
                break;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) publish(failure, generation);
}

// Loads one page of a section, either up to a given time or from the stored cursor. The page is
// appended to the list or, on refresh, takes its place. A failure is settled in the section's
// state and then rethrown for loadViewNuvlos to publish.
QCoro::Task<void> NuvloStore::fetchViewNuvlos(std::string viewID, std::string sectionKey,
                                              std::optional<runtime::Date> until, bool silent, bool refresh) {
    const auto generation = generation_;
    // Looks the view and the section up at each use, because either may be gone after the request.
    // A missing one is skipped and not created.
    const auto editSection = [&](const std::function<void(ViewSections&)>& change) {
        if (!viewsNuvloIDs.get().contains(viewID) || !viewsNuvloIDs.get().at(viewID).contains(sectionKey)) return;
        viewsNuvloIDs.modify([&](auto& all) { change(all.at(viewID)); });
    };
    // Silent only leaves out the loading mark; a failure is still settled in the section below.
    if (!silent) editSection([&](ViewSections& sections) { detail::markLoading(sections, sectionKey); });

    std::exception_ptr failure;
    try {
        const auto group = getGroupOfView(viewID);
        const auto workspace = getWorkspaceOfGroup(group.groupID);
        std::optional<core::NextQuery> query;
        if (until) {
            const auto allViews = views();
            const auto view = allViews.find(viewID);
            if (view == allViews.end()) throw NuvloStoreError::invalidViewID(viewID);
            query = paging::sectionTimeQuery(workspace, view->second, sectionKey, *until, true, kPageLimit);
        } else {
            // A section that is missing or has no data leaves the query empty as well, and then no
            // request is sent. A first load therefore has to come with a date.
            const auto& all = viewsNuvloIDs.get();
            const auto sections = all.find(viewID);
            if (sections != all.end()) {
                const auto section = sections->second.find(sectionKey);
                if (section != sections->second.end() && section->second.data()) {
                    query = section->second.data()->nextQuery;
                }
            }
        }
        // A section without a cursor has reached its end: there is no older page to ask for,
        // which is no error, and the section shows its list as it was.
        if (!query) {
            editSection([&](ViewSections& sections) { detail::endLoading(sections, sectionKey); });
            co_return;
        }
        const API endpoint = API::ListGroupNuvlos{workspace.workspaceID, group.groupID, *query};
        const auto page = co_await detail::send<QueryPage<core::NuvloData>>(webRepositoryClient_, endpoint);
        ensureCurrent(generation);
        if (refresh) {
            replaceViewNuvlos(page, viewID, sectionKey);
        } else {
            fileOlderViewNuvlos(page, viewID, sectionKey, false);
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The section's state is settled only in the generation that began the load, while the error
    // is rethrown in either case.
    if (generation == generation_) {
        editSection([&](ViewSections& sections) { detail::settleFailure(sections, sectionKey, failure); });
    }
    std::rethrow_exception(failure);
}

// Asks for page after page of newer posts until a page is empty or newerChainGoesOn says to stop.
// Each page is filed as it arrives, so if the third request fails, the first two pages stay
// listed.
QCoro::Task<void> NuvloStore::fetchNewerViewNuvlos(std::string viewID, std::string sectionKey,
                                                   std::optional<core::NextQuery> query) {
    const auto generation = generation_;
    while (true) {
        // Looked up again on each turn, since views and groups may change while a request is out.
        const auto allViews = views();
        const auto view = allViews.find(viewID);
        if (view == allViews.end()) throw NuvloStoreError::invalidViewID(viewID);
        const auto group = getGroupOfView(viewID);
        const auto workspace = getWorkspaceOfGroup(group.groupID);
        // A call without a query starts from the section's own default query.
        if (!query) query = core::NextQuery::forViewSection(workspace, view->second, sectionKey, kPageLimit);

        const API endpoint = API::ListGroupNuvlos{workspace.workspaceID, group.groupID, *query};
        const auto page = co_await detail::send<QueryPage<core::NuvloData>>(webRepositoryClient_, endpoint);
        ensureCurrent(generation);
        if (page.items.empty()) co_return;

        // Copied before the page is filed. Read afterwards, the section would already hold the IDs
        // of this page, and the page could not be compared with what was listed before.
        std::vector<std::string> listedBefore;
        const auto& all = viewsNuvloIDs.get();
        if (const auto sections = all.find(viewID); sections != all.end()) {
            if (const auto section = sections->second.find(sectionKey);
                section != sections->second.end() && section->second.data()) {
                listedBefore = section->second.data()->items;
            }
        }
        const auto pageIDs = idsOf(page).items;
        fileNewerViewNuvlos(page, viewID, sectionKey);
        if (!paging::newerChainGoesOn(listedBefore, pageIDs, page.nextQuery.has_value())) co_return;
        query = page.nextQuery;
    }
}

// Adds a page at the end of a section. The posts are cached even when the view has no loaded
// sections; only the listing is skipped then.
void NuvloStore::fileOlderViewNuvlos(const QueryPage<core::NuvloData>& page, const std::string& viewID,
                                     const std::string& sectionKey, bool keepLast) {
    for (const auto& post : page.items) storeNuvlo(post);
    if (!viewsNuvloIDs.get().contains(viewID)) return;
    const auto ids = idsOf(page);
    viewsNuvloIDs.modify([&](auto& all) {
        auto& sections = all.at(viewID);
        const auto section = sections.find(sectionKey);
        // A section without data starts with this page alone. With data the page is joined to the
        // list, and keepLast is passed on to appending.
        const auto merged = section != sections.end() && section->second.data()
                                ? section->second.data()->appending(ids, keepLast)
                                : ids;
        sections.insert_or_assign(sectionKey, Loadable<QueryPage<std::string>>::loaded(merged));
    });
}

// Adds a page at the front of a section. The page is put newest first before it is joined: with
// [C, B] listed and D, E arriving oldest first, the order becomes [E, D, C, B].
void NuvloStore::fileNewerViewNuvlos(const QueryPage<core::NuvloData>& page, const std::string& viewID,
                                     const std::string& sectionKey) {
    const QueryPage<core::NuvloData> sorted{paging::newestFirst(page.items), page.nextQuery};
    for (const auto& post : sorted.items) storeNuvlo(post);
    if (!viewsNuvloIDs.get().contains(viewID)) return;
    const auto ids = idsOf(sorted);
    viewsNuvloIDs.modify([&](auto& all) {
        auto& sections = all.at(viewID);
        const auto section = sections.find(sectionKey);
        const auto merged = section != sections.end() && section->second.data()
                                // A post the section holds already keeps its place.
                                ? section->second.data()->prepending(ids, false)
                                : ids;
        sections.insert_or_assign(sectionKey, Loadable<QueryPage<std::string>>::loaded(merged));
    });
}

// Puts the page in place of the whole section. Older pages loaded before drop out of the list and
// have to be paged in again, though their posts are not removed from the cache here.
void NuvloStore::replaceViewNuvlos(const QueryPage<core::NuvloData>& page, const std::string& viewID,
                                   const std::string& sectionKey) {
    for (const auto& post : page.items) storeNuvlo(post);
    if (!viewsNuvloIDs.get().contains(viewID)) return;
    viewsNuvloIDs.modify([&](auto& all) {
        all.at(viewID).insert_or_assign(sectionKey, Loadable<QueryPage<std::string>>::loaded(idsOf(page)));
    });
}

}  // namespace nuvlo::store
