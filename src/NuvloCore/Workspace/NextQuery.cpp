#include "NuvloCore/Workspace/NextQuery.h"

#include <cmath>
#include <limits>

#include "NuvloCore/Coding/Coder.h"
#include "NuvloCore/Workspace/ViewInfo.h"
#include "NuvloCore/Workspace/WorkspaceData.h"

namespace nuvlo::core {

namespace {

// Whole seconds since 1970, the fraction cut off toward zero; dates beyond the integer range
// are held at its ends rather than overflowing.
std::int64_t wholeSeconds(Date date) {
    const double seconds = std::trunc(date.secondsSince1970());
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (!(seconds < limit)) return std::numeric_limits<std::int64_t>::max();
    if (seconds < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(seconds);
}

}  // namespace

NextQuery NextQuery::forViewSection(const WorkspaceData& workspace, const ViewInfo& view,
                                    const std::optional<std::string>& groupValue, std::int64_t limit) {
    NextQuery query;
    query.memberID = workspace.userMemberInfo.memberID;
    query.limit = limit;
    query.sorts = view.sorts.value_or(std::vector<Sort>{});
    query.filters = view.filters;
    // The view's filters are combined as the view says (AND when it says nothing), the same way
    // its statistics are counted, so a section lists what its count promises.
    query.filterLogicalOperator = view.filterLogicalOperator.value_or(FilterLogicalOperator::and_);
    if (!view.groupBy) return query;

    const auto& groupBy = *view.groupBy;
    const std::string section = groupValue.value_or("NULL");
    const bool multiValued =
        groupBy.type == FieldInfo::FieldType::multiSelect || groupBy.type == FieldInfo::FieldType::people;
    FilterData condition;
    condition.fieldID = groupBy.fieldID;
    condition.type = groupBy.type;
    condition.filterOperator = multiValued ? FilterOperator::contains : FilterOperator::eq;
    if (section == "NULL") {
        condition.value = FieldDatumValue{};
    } else if (multiValued) {
        condition.value = FieldDatumValue{FieldDatumValue::Strings{section}};
    } else {
        condition.value = FieldDatumValue{section};
    }
    query.groupByFilters = std::move(condition);
    return query;
}

NextQuery NextQuery::forTimeCursor(const WorkspaceData& workspace, bool isDescent, Date next, std::int64_t limit) {
    NextQuery query;
    query.memberID = workspace.userMemberInfo.memberID;
    query.limit = limit;
    query.sorts = {Sort{std::string(coding::rawValue(FieldInfo::FieldType::createOn)), std::nullopt, isDescent, Sort::Next{wholeSeconds(next)}}};
    query.filterLogicalOperator = FilterLogicalOperator::and_;
    return query;
}

}  // namespace nuvlo::core