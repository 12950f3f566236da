#pragma once

#include <cstddef>
#include <type_traits>
#include <variant>

namespace nuvlo::core {

namespace variant_index_detail {
template <class Kind, class Variant>
struct IndexOf;
template <class Kind, class... Kinds>
struct IndexOf<Kind, std::variant<Kinds...>> {
    static constexpr std::size_t value = [] {
        constexpr bool same[] = {std::is_same_v<Kind, Kinds>...};
        std::size_t index = 0;
        while (index < sizeof...(Kinds) && !same[index]) ++index;
        return index;
    }();
    static_assert(value < sizeof...(Kinds), "the type is no alternative of the variant");
};
}  // namespace variant_index_detail

// The position of `Kind` among the alternatives of `Variant`, for checks at compile time that
// a table of cases and the variant agree.
template <class Kind, class Variant>
constexpr std::size_t variantIndexOf() {
    return variant_index_detail::IndexOf<Kind, Variant>::value;
}

}  // namespace nuvlo::core
