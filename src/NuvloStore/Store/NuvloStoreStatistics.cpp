// The post counts of a view per group-by section; a grouped view's sections follow them.

#include "NuvloStore/Store/ListLoading.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/StoreRequests.h"

namespace nuvlo::store {

using API = NuvloWebAPI;

QCoro::Task<void> NuvloStore::fetchViewNuvlosStat(std::string viewID, bool silent) {
    const auto generation = generation_;
    const auto allViews = views();
    const auto found = allViews.find(viewID);
    if (found == allViews.end()) throw NuvloStoreError::invalidViewID(viewID);
    const core::ViewInfo view = found->second;
    if (!silent && viewsNuvlosStat.get().contains(viewID)) {
        viewsNuvlosStat.modify([&](auto& all) { detail::markLoading(all, viewID); });
    }
    if (!view.groupBy) {
        // Nothing to count by: one section of every post.
        core::GroupViewNuvlosStat single;
        single.stats = core::GroupViewNuvlosStat::defaultStats();
        viewsNuvlosStat.modify(
            [&](auto& all) { all.insert_or_assign(viewID, Loadable<core::GroupViewNuvlosStat>::loaded(single)); });
        co_return;
    }

    std::exception_ptr failure;
    try {
        const auto group = getGroupOfView(viewID);
        const auto workspace = getWorkspaceOfGroup(group.groupID);
        ListGroupViewNuvlosStatQuery query;
        query.groupBy.fieldId = view.groupBy->fieldID;
        query.groupBy.type = view.groupBy->type;
        query.filterLogicalOperator = view.filterLogicalOperator;
        query.filters = view.filters.value_or(std::vector<core::FilterData>{});
        const API endpoint = API::ListGroupViewNuvlosStat{workspace.workspaceID, group.groupID, query};
        auto stat = co_await detail::send<core::GroupViewNuvlosStat>(webRepositoryClient_, endpoint);
        ensureCurrent(generation);
        viewsNuvlosStat.modify([&](auto& all) {
            all.insert_or_assign(viewID, Loadable<core::GroupViewNuvlosStat>::loaded(std::move(stat)));
        });
        prepareViewNuvloLists(viewID);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation == generation_) {
        viewsNuvlosStat.modify([&](auto& all) { detail::settleFailure(all, viewID, failure); });
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> NuvloStore::loadViewNuvlosStat(std::string viewID, bool silent) {
    const auto generation = generation_;
    try {
        auto fetching = fetchViewNuvlosStat(viewID, silent);
        co_await std::move(fetching);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

}  // namespace nuvlo::store
