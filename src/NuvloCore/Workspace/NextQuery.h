#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Date.h"
#include "NuvloCore/Workspace/FilterData.h"
#include "NuvloCore/Workspace/NextQuerySort.h"

namespace nuvlo::core {

struct ViewInfo;
struct WorkspaceData;

// The query that lists a group's posts page by page; the body of the list request and the
// cursor of its answer. Compared through its JSON, never directly.
struct NextQuery {
    using Sort = NextQuerySort;

    std::string memberID;
    std::int64_t limit = 0;
    std::optional<std::vector<FilterData>> filters;
    std::vector<Sort> sorts;
    std::optional<FilterData> groupByFilters;
    FilterLogicalOperator filterLogicalOperator = FilterLogicalOperator::and_;

    // The query of one section of a view: the view's sorts and filters (combined by the view's
    // logical operator), and, when the view has a
    // group-by, the condition for the section value `groupValue` (absent means "NULL", the
    // section of posts without a value).
    static NextQuery forViewSection(const WorkspaceData& workspace, const ViewInfo& view,
                                    const std::optional<std::string>& groupValue, std::int64_t limit);

    // The query of the posts after (isDescent false) or before (true) a point in time.
    static NextQuery forTimeCursor(const WorkspaceData& workspace, bool isDescent, Date next, std::int64_t limit);

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("memberId", &NextQuery::memberID),
                          required("limit", &NextQuery::limit),
                          required("sorts", &NextQuery::sorts),
                          optional("groupByFilters", &NextQuery::groupByFilters),
                          optional("filters", &NextQuery::filters),
                          required("filterLogicalOperator", &NextQuery::filterLogicalOperator)};
    }
};

}  // namespace nuvlo::core
NUVLO_DECLARE_CODER(nuvlo::core::NextQuery);
