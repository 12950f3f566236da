/*
 * Defines a filter condition: which field, of which type, is compared how and with what value. The
 * record only carries the condition; nothing here evaluates it or checks that the operator suits
 * the field type. Its value is a FieldDatumValue, whose coder picks the alternative from the JSON
 * shape, and the operator travels as text through the EnumCases table.
 */
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Workspace/FieldDatumValue.h"
#include "NuvloCore/Workspace/FieldInfo.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core {

// The comparison of a filter condition (GroupData::ViewInfo::FilterOperator).
enum class FilterOperator {
    contains,
    gt,
    eq,
    neq,
    lt,
    gte,
    lte,
    inRange,
    notInRange,
    // Whether a condition needs a value depends on the operator, yet the record has a value member
    // in either case; its Null alternative can fill the place.
    isNull,
    isNotNull,
    notContains,
    startsWith,
    endsWith,
    isChecked,
    isUnChecked,
};

// How several conditions combine (GroupData::ViewInfo::FilterLogicalOperator).
enum class FilterLogicalOperator { and_, or_ };

// One filter condition of a view or a paging query (GroupData::ViewInfo::FilterData).
struct FilterData {
    // A filter value of one string or a list of strings; no record holds one, conditions compare
    // with a FieldDatumValue.
    struct FilterDataValue {
        using Value = std::variant<std::string, std::vector<std::string>>;
        // Default construction gives the first alternative, an empty string, so a fresh value is
        // never without a payload.
        Value value;

        bool operator==(const FilterDataValue&) const = default;
        // Hashes the variant that operator== compares; keep both on the same data, since equal
        // values must have equal hashes.
        std::size_t hashValue() const { return hashValues(value); }
    };

    std::string fieldID;
    // Travels with the condition, so it is a copy of the field's type and is not looked up through
    // fieldID.
    FieldInfo::FieldType type = FieldInfo::FieldType::text;
    // Required key, but JSON null is its null case ("no value").
    FieldDatumValue value;
    std::optional<std::string> operatorID;
    // The default eq applies to an object built in code; the "operator" key is marked required in
    // decoding.
    FilterOperator filterOperator = FilterOperator::eq;

    // For {"type":"number","value":5,"fieldId":"f1","operator":"gt"} the value becomes the integer
    // alternative 5 and operatorID stays unset. With 5.5 it becomes a double, and with null the
    // Null alternative.
    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("type", &FilterData::type), required("value", &FilterData::value),
                          required("fieldId", &FilterData::fieldID), required("operator", &FilterData::filterOperator),
                          optional("operatorId", &FilterData::operatorID)};
    }
    // Since alternatives count, a value held as the integer 5 and one held as the double 5.0 make
    // two conditions unequal.
    bool operator==(const FilterData&) const = default;
};

}  // namespace nuvlo::core
template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::FilterOperator> {
    using T = nuvlo::core::FilterOperator;
    static constexpr std::string_view typeName = "FilterOperator";
    // The texts match the case names exactly, capitals included, as in "isUnChecked". A new
    // operator needs its row here.
    static constexpr std::array cases{
        std::pair{T::contains, std::string_view("contains")},
        std::pair{T::gt, std::string_view("gt")},
        std::pair{T::eq, std::string_view("eq")},
        std::pair{T::neq, std::string_view("neq")},
        std::pair{T::lt, std::string_view("lt")},
        std::pair{T::gte, std::string_view("gte")},
        std::pair{T::lte, std::string_view("lte")},
        std::pair{T::inRange, std::string_view("inRange")},
        std::pair{T::notInRange, std::string_view("notInRange")},
        std::pair{T::isNull, std::string_view("isNull")},
        std::pair{T::isNotNull, std::string_view("isNotNull")},
        std::pair{T::notContains, std::string_view("notContains")},
        std::pair{T::startsWith, std::string_view("startsWith")},
        std::pair{T::endsWith, std::string_view("endsWith")},
        std::pair{T::isChecked, std::string_view("isChecked")},
        std::pair{T::isUnChecked, std::string_view("isUnChecked")},
    };
};

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::FilterLogicalOperator> {
    using T = nuvlo::core::FilterLogicalOperator;
    static constexpr std::string_view typeName = "FilterLogicalOperator";
    // The wire texts are upper case. The cases end in an underscore because "and" and "or" are
    // reserved operator words in C++.
    static constexpr std::array cases{std::pair{T::and_, std::string_view("AND")},
                                      std::pair{T::or_, std::string_view("OR")}};
};

NUVLO_DECLARE_CODER(nuvlo::core::FilterData);
NUVLO_DECLARE_CODER(nuvlo::core::FilterData::FilterDataValue);
NUVLO_STD_HASH(nuvlo::core::FilterData);
NUVLO_STD_HASH(nuvlo::core::FilterData::FilterDataValue);
