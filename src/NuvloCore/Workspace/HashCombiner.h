#pragma once

// Hashing of the wire records: a record's hash combines every field its equality compares, so
// equal records hash alike. The rules (records from their field list, unions, optionals, maps,
// numbers, dates) are Hasher's; this is the form the workspace and assistant models use.

#include <cstddef>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Date.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core {

class HashCombiner {
public:
    template <class T>
    HashCombiner& add(const T& value) {
        hasher_.combine(value);
        return *this;
    }

    std::size_t value() const noexcept { return hasher_.finalize(); }

    template <class T>
    static std::size_t hashOf(const T& value) {
        return hashValues(value);
    }

private:
    Hasher hasher_;
};

}  // namespace nuvlo::core
// std::hash for a record, so it can key unordered containers and page merges.
#define NUVLO_STD_HASH(Type)                                                        \
    template <>                                                                     \
    struct std::hash<Type> {                                                        \
        std::size_t operator()(const Type& value) const {                           \
            return ::nuvlo::core::hashValues(value);                                      \
        }                                                                           \
    }
