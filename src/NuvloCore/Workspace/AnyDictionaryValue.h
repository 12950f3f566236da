#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core {

// An untyped JSON value, as change events carry changed fields. Coded as one bare JSON value;
// decoding tries the JSON shapes in a fixed order (see the coder), so it does not always invert
// encoding: a dictionary of string lists comes back as a dicArray.
struct AnyDictionaryValue {
    using Strings = std::vector<std::string>;
    using Dictinoary = std::map<std::string, AnyDictionaryValue>;
    using DicArray = std::map<std::string, std::vector<AnyDictionaryValue>>;
    using Null = std::monostate;
    // Alternatives in case order: string, bool, int, double, strings, dictinoary, dicArray, null.
    using Value = std::variant<std::string, bool, std::int64_t, double, Strings, Dictinoary, DicArray, Null>;

    Value value = Null{};

    bool isNull() const noexcept { return std::holds_alternative<Null>(value); }
    bool operator==(const AnyDictionaryValue&) const = default;
    std::size_t hashValue() const { return hashValues(value); }
};

}  // namespace nuvlo::core
NUVLO_DECLARE_CODER(nuvlo::core::AnyDictionaryValue);
NUVLO_STD_HASH(nuvlo::core::AnyDictionaryValue);
