#include "NuvloStore/Store/ListPaging.h"

#include <algorithm>
#include <unordered_set>

#include "NuvloCore/Workspace/ViewInfo.h"
#include "NuvloCore/Workspace/WorkspaceData.h"

namespace nuvlo::store::paging {

std::vector<core::NuvloData> newestFirst(std::vector<core::NuvloData> posts) {
    std::stable_sort(posts.begin(), posts.end(),
                     [](const core::NuvloData& a, const core::NuvloData& b) { return a.createAt > b.createAt; });
    return posts;
}

bool newerChainGoesOn(const std::vector<std::string>& listedBefore, const std::vector<std::string>& pageIDs,
                      bool pageHasNextQuery) {
    if (pageIDs.empty() || !pageHasNextQuery) return false;
    const std::unordered_set<std::string> listed(listedBefore.begin(), listedBefore.end());
    if (listed.contains(pageIDs.back())) return false;
    return std::any_of(pageIDs.begin(), pageIDs.end(), [&](const std::string& id) { return !listed.contains(id); });
}

core::NextQuery sectionTimeQuery(const core::WorkspaceData& workspace, const core::ViewInfo& view,
                                 const std::string& sectionKey, runtime::Date date, bool isDescent,
                                 std::int64_t limit) {
    auto query = core::NextQuery::forViewSection(workspace, view, sectionKey, limit);
    query.sorts = core::NextQuery::forTimeCursor(workspace, isDescent, date, limit).sorts;
    return query;
}

}  // namespace nuvlo::store::paging
