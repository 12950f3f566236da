#pragma once

// Hashing of the wire records: a record's hash combines every field its equality compares, so
// equal records hash alike. Records declared for the coding layer are hashed from their field
// list; unions and other types bring a std::hash specialisation or a hashValue() member.

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Date.h"

namespace nuvlo {

class HashCombiner {
public:
    template <class T>
    HashCombiner& add(const T& value) {
        mix(hashOf(value));
        return *this;
    }

    std::size_t value() const noexcept { return seed_; }

    template <class T>
    static std::size_t hashOf(const T& value);

private:
    void mix(std::size_t hash) noexcept {
        // 64-bit golden-ratio mixing; the shifts spread low bits of std::hash's identity hashes.
        seed_ ^= hash + 0x9e3779b97f4a7c15ULL + (seed_ << 12) + (seed_ >> 4);
    }

    std::size_t seed_ = 0;
};

namespace hashing_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsVariant : std::false_type {};
template <class... T>
struct IsVariant<std::variant<T...>> : std::true_type {};

template <class T>
struct IsTextKeyedMap : std::false_type {};
template <class V>
struct IsTextKeyedMap<std::map<std::string, V>> : std::true_type {};
template <class V>
struct IsTextKeyedMap<std::unordered_map<std::string, V>> : std::true_type {};

template <class T>
concept HasHashValue = requires(const T& value) {
    { value.hashValue() } -> std::convertible_to<std::size_t>;
};

}  // namespace hashing_detail

// Hash of the declared fields of a record (see coding::DeclaredRecord), in their listed order.
template <coding::DeclaredRecord T>
std::size_t hashDeclaredFields(const T& record) {
    HashCombiner combiner;
    std::apply([&](const auto&... field) { (combiner.add(record.*field.member), ...); }, T::codingFields());
    return combiner.value();
}

template <class T>
std::size_t HashCombiner::hashOf(const T& value) {
    using namespace hashing_detail;
    if constexpr (IsOptional<T>::value) {
        // A presence marker first, so that an absent value and a present one never collide
        // merely because the present value hashes like the marker.
        HashCombiner combiner;
        combiner.add(value.has_value());
        if (value) combiner.add(*value);
        return combiner.value();
    } else if constexpr (IsVector<T>::value) {
        HashCombiner combiner;
        combiner.add(value.size());
        for (const auto& element : value) combiner.add(element);
        return combiner.value();
    } else if constexpr (IsTextKeyedMap<T>::value) {
        // Independent of the order of the entries, like the map's equality.
        std::size_t entries = 0;
        for (const auto& [key, element] : value) entries ^= HashCombiner().add(key).add(element).value();
        return entries;
    } else if constexpr (IsVariant<T>::value) {
        HashCombiner combiner;
        combiner.add(value.index());
        std::visit([&](const auto& payload) { combiner.add(payload); }, value);
        return combiner.value();
    } else if constexpr (std::is_same_v<T, std::monostate>) {
        return 0;
    } else if constexpr (std::is_floating_point_v<T>) {
        // 0.0 and -0.0 compare equal, so they must hash alike.
        const double number = value == 0 ? 0.0 : static_cast<double>(value);
        return std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(number));
    } else if constexpr (std::is_same_v<T, Date>) {
        return hashOf(value.secondsSince1970());
    } else if constexpr (std::is_enum_v<T>) {
        return std::hash<std::underlying_type_t<T>>{}(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (HasHashValue<T>) {
        return value.hashValue();
    } else if constexpr (coding::DeclaredRecord<T>) {
        return hashDeclaredFields(value);
    } else {
        return std::hash<T>{}(value);
    }
}

}  // namespace nuvlo

// std::hash for a record, so it can key unordered containers and page merges.
#define NUVLO_STD_HASH(Type)                                                        \
    template <>                                                                     \
    struct std::hash<Type> {                                                        \
        std::size_t operator()(const Type& value) const {                           \
            return ::nuvlo::HashCombiner::hashOf(value);                            \
        }                                                                           \
    }
