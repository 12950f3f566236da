#pragma once

// Pure rules of the store's time-paged lists: the order newer pages are put in before they go
// to the front of a newest-first list, when a chain of newer pages stops, and the query that asks
// one view section for posts created after a date.

#include <cstdint>
#include <string>
#include <vector>

#include "NuvloCore/Workspace/NextQuery.h"
#include "NuvloCore/Workspace/NuvloData.h"
#include "NuvloRuntime/Date.h"

namespace nuvlo::core {
struct ViewInfo;
struct WorkspaceData;
}  // namespace nuvlo::core

namespace nuvlo::store::paging {

// Newer pages come oldest first (they are asked for in ascending order); the lists they join
// are newest first. Sorted by creation time, newest first; equal times keep the page's order.
std::vector<core::NuvloData> newestFirst(std::vector<core::NuvloData> posts);

// Whether a chain of newer pages asks for the page after this one: only when the page brought
// at least one post the list did not hold, its newest post was not listed yet (otherwise the
// list has caught up), and the service named a next page.
bool newerChainGoesOn(const std::vector<std::string>& listedBefore, const std::vector<std::string>& pageIDs,
                      bool pageHasNextQuery);

// The query of one view section for the posts created before (`isDescent`) or after `date`:
// the section's own conditions (the view's filters combined as the view says, the group-by value
// of the section) with a creation-time cursor instead of the view's sorts, so a page of one
// section never brings posts of another.
core::NextQuery sectionTimeQuery(const core::WorkspaceData& workspace, const core::ViewInfo& view,
                                 const std::string& sectionKey, runtime::Date date, bool isDescent,
                                 std::int64_t limit);

}  // namespace nuvlo::store::paging
