#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core {

// One sort key of a view or a paging query, with the cursor value at which a page starts
// (NextQuery::Sort).
struct NextQuerySort {
    // The cursor value: a string, else an integer. A string of digits stays a string.
    struct Next {
        using Value = std::variant<std::string, std::int64_t>;
        Value value;

        bool operator==(const Next&) const = default;
        std::size_t hashValue() const { return hashValues(value); }
    };

    std::string type;
    std::optional<std::string> fieldID;
    bool isDescent = false;
    std::optional<Next> next;

    // Read order; the coder writes "fieldId" even when absent (as null), as the service expects.
    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("type", &NextQuerySort::type), optional("fieldId", &NextQuerySort::fieldID),
                          required("isDescent", &NextQuerySort::isDescent), optional("next", &NextQuerySort::next)};
    }
    bool operator==(const NextQuerySort&) const = default;
};

}  // namespace nuvlo::core
NUVLO_DECLARE_CODER(nuvlo::core::NextQuerySort);
NUVLO_DECLARE_CODER(nuvlo::core::NextQuerySort::Next);
NUVLO_STD_HASH(nuvlo::core::NextQuerySort);
NUVLO_STD_HASH(nuvlo::core::NextQuerySort::Next);
