/*
 * Holds a checkbox state and describes its object form for the coders: codingFields() pairs the
 * members with their keys, and EnumCases gives each status its text. The coder in BlockCoding.cpp
 * uses this description for objects and handles the bare string itself.
 */
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::core {
class Hasher;
}

namespace nuvlo::core::block {

// The state of a checkbox item. Read from a bare string (only "checked" checks the box) or an
// object; always written as an object.
struct CheckboxBlockValue {
    // The middle state comes only from the object form, as a bare string yields one of the other
    // two.
    enum class CheckboxStatus { unchecked, indeterminate, checked };

    CheckboxStatus status = CheckboxStatus::unchecked;
    std::optional<std::string> operatorID;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        // The status is required in an object, while the operator may be absent.
        return std::tuple{required("status", &CheckboxBlockValue::status),
                          optional("operatorId", &CheckboxBlockValue::operatorID)};
    }

    bool operator==(const CheckboxBlockValue&) const = default;
};

}  // namespace nuvlo::core::block

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::block::CheckboxBlockValue::CheckboxStatus> {
    using S = nuvlo::core::block::CheckboxBlockValue::CheckboxStatus;
    static constexpr std::string_view typeName = "CheckboxStatus";
    static constexpr std::array cases{std::pair{S::unchecked, std::string_view("unchecked")},
                                      std::pair{S::indeterminate, std::string_view("indeterminate")},
                                      std::pair{S::checked, std::string_view("checked")}};
};

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::CheckboxBlockValue);
