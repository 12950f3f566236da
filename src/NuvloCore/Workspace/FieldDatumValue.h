#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core {

// A post that a relation field points to (NuvloData::RelationData).
struct RelationData {
    std::string title;
    std::string nuvloID;
    std::optional<std::string> userDefinedTitle;

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("title", &RelationData::title), required("nuvloId", &RelationData::nuvloID),
                          optional("userDefinedTitle", &RelationData::userDefinedTitle)};
    }
    bool operator==(const RelationData&) const = default;
};

// The value of one database field of a post, or the value a filter condition compares with
// (NuvloData::FieldDatumValue). Coded as one bare JSON value; the JSON shapes are tried in the
// order of the alternatives, and null is a value of its own.
struct FieldDatumValue {
    using Strings = std::vector<std::string>;
    using Relations = std::vector<RelationData>;
    using Null = std::monostate;
    // Alternatives in case order: int, double, string, strings, relations, null.
    using Value = std::variant<std::int64_t, double, std::string, Strings, Relations, Null>;

    Value value = Null{};

    bool isNull() const noexcept { return std::holds_alternative<Null>(value); }
    bool operator==(const FieldDatumValue&) const = default;
    std::size_t hashValue() const { return hashValues(value); }
};

}  // namespace nuvlo::core
NUVLO_DECLARE_CODER(nuvlo::core::RelationData);
NUVLO_DECLARE_CODER(nuvlo::core::FieldDatumValue);
NUVLO_STD_HASH(nuvlo::core::RelationData);
NUVLO_STD_HASH(nuvlo::core::FieldDatumValue);
