/*
 * Models a saved view: how a group's posts are sorted, filtered, split into sections and shown
 * field by field. NextQuery::forViewSection turns the sorts, filters, operator and group-by into
 * the query that lists one section, while the other members do not affect that query. The nested
 * records and the enum table supply the wire forms that the view's own field list relies on. A new
 * view type therefore needs both an enumerator and a pair in the table at the end.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Date.h"
#include "NuvloCore/Workspace/FieldInfo.h"
#include "NuvloCore/Workspace/FilterData.h"
#include "NuvloCore/Hasher.h"
#include "NuvloCore/Workspace/NextQuerySort.h"

namespace nuvlo::core {

// A saved view of a group (GroupData::ViewInfo).
struct ViewInfo {
    enum class ViewInfoType { feed, files, list, kanban };
    using FilterData = nuvlo::core::FilterData;
    using FilterOperator = nuvlo::core::FilterOperator;
    using FilterLogicalOperator = nuvlo::core::FilterLogicalOperator;

    struct FieldSetting {
        std::string fieldID;
        std::string ranks;
        // An absent width is distinct from a width of 0, both in value and in comparison.
        std::optional<std::int64_t> width;
        bool display = false;
        std::optional<Date> createAt;
        std::optional<Date> updateAt;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("fieldId", &FieldSetting::fieldID), required("ranks", &FieldSetting::ranks),
                              optional("width", &FieldSetting::width),     required("display", &FieldSetting::display),
                              optional("createAt", &FieldSetting::createAt),
                              optional("updateAt", &FieldSetting::updateAt)};
        }
        bool operator==(const FieldSetting&) const = default;
    };

    // The field whose values split the view's posts into sections.
    struct GroupByData {
        std::string fieldID;
        // Decides how a section is matched: forViewSection uses contains for multiSelect and
        // people, and eq for the rest. Section "abc" becomes contains with a list holding "abc"
        // under multiSelect, but eq with the plain string "abc" under singleSelect.
        FieldInfo::FieldType type = FieldInfo::FieldType::singleSelect;
        // Both lists are plain vectors, so a view that hides nothing has an empty list here.
        // Nothing in this record stops a value from standing in both.
        std::vector<std::string> hiddenGroups;
        std::vector<std::string> visibleGroups;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("type", &GroupByData::type), required("fieldId", &GroupByData::fieldID),
                              required("hiddenGroups", &GroupByData::hiddenGroups),
                              required("visibleGroups", &GroupByData::visibleGroups)};
        }
        bool operator==(const GroupByData&) const = default;
    };

    std::string viewID;
    std::string name;
    ViewInfoType type = ViewInfoType::feed;
    // Absent and empty lead to the same query, because forViewSection replaces nullopt with an
    // empty list, yet the two compare unequal here.
    std::optional<std::vector<NextQuerySort>> sorts;
    std::optional<std::vector<FilterData>> filters;
    std::vector<FieldSetting> fieldSettings;
    // When absent, forViewSection returns before it builds a section condition and ignores the
    // group value passed to it.
    std::optional<GroupByData> groupBy;
    std::int64_t openPageMode = 0;
    bool isDefault = false;
    // Absent is read as and_ when a query is built; the view itself keeps the absence, so it stays
    // distinct from an explicit and_.
    std::optional<FilterLogicalOperator> filterLogicalOperator;

    const std::string& id() const noexcept { return viewID; }

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("viewId", &ViewInfo::viewID),
                          required("name", &ViewInfo::name),
                          required("type", &ViewInfo::type),
                          optional("sorts", &ViewInfo::sorts),
                          required("fieldSettings", &ViewInfo::fieldSettings),
                          required("openPageMode", &ViewInfo::openPageMode),
                          required("isDefault", &ViewInfo::isDefault),
                          optional("groupBy", &ViewInfo::groupBy),
                          optional("filters", &ViewInfo::filters),
                          optional("filterLogicalOperator", &ViewInfo::filterLogicalOperator)};
    }
    // Covers settings as well as identity: two copies of a view with the same viewID differ as
    // soon as one field width does.
    bool operator==(const ViewInfo&) const = default;
};

}  // namespace nuvlo::core
template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::ViewInfo::ViewInfoType> {
    using T = nuvlo::core::ViewInfo::ViewInfoType;
    static constexpr std::string_view typeName = "ViewInfoType";
    static constexpr std::array cases{std::pair{T::feed, std::string_view("feed")},
                                      std::pair{T::files, std::string_view("files")},
                                      std::pair{T::list, std::string_view("list")},
                                      std::pair{T::kanban, std::string_view("kanban")}};
};

NUVLO_DECLARE_CODER(nuvlo::core::ViewInfo);
NUVLO_STD_HASH(nuvlo::core::ViewInfo);
