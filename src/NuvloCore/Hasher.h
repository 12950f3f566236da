#pragma once

// Hashing of values the way model types compare them. Equal values hash equally; hash values are
// never stored or sent. One mixing function and one list of rules serve every model type:
//   - a type that feeds its own fields (`hashInto(Hasher&)`) does so, in declaration order;
//   - a type with a `hashValue()` member contributes that value;
//   - a record declared for the wire coding (`codingFields()`) feeds its fields in listed order;
//   - an optional feeds a presence marker before its value, so absent and present never collide
//     merely because the value hashes like the marker;
//   - a list feeds its count before its elements;
//   - a map hashes its entries independently of their order, as it compares;
//   - a variant feeds the index of its alternative before the payload;
//   - 0 and -0 are equal numbers and so hash alike; a date hashes as its seconds;
//   - shared objects compare by identity, so they hash by address;
//   - anything else brings a std::hash specialisation.

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "NuvloCore/Date.h"

namespace nuvlo::core {

class Hasher;

// A type that feeds its own fields: `void hashInto(Hasher&) const`.
template <class T>
concept HashableInto = requires(const T& value, Hasher& hasher) { value.hashInto(hasher); };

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
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <class T>
concept HasHashValue = requires(const T& value) {
    { value.hashValue() } -> std::convertible_to<std::size_t>;
};

// The same test as coding::DeclaredRecord, without pulling the coding layer into every user.
template <class T>
concept HasCodingFields = requires { T::codingFields(); };

template <class T>
concept MapLike = requires {
    typename T::key_type;
    typename T::mapped_type;
};

}  // namespace hashing_detail

class Hasher {
public:
    template <class... Values>
    void combine(const Values&... values) {
        (combineOne(values), ...);
    }

    void combineBits(std::uint64_t bits) noexcept {
        state_ = (state_ ^ bits) * 0x9E3779B97F4A7C15ull;
        state_ ^= state_ >> 29;
    }

    std::size_t finalize() const noexcept {
        std::uint64_t value = state_;
        value ^= value >> 33;
        value *= 0xFF51AFD7ED558CCDull;
        value ^= value >> 33;
        return static_cast<std::size_t>(value);
    }

private:
    template <class T>
    void combineOne(const T& value) {
        using namespace hashing_detail;
        if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            combineBits(std::hash<std::string_view>{}(std::string_view(value)));
        } else if constexpr (std::is_same_v<T, bool>) {
            combineBits(value ? 1 : 0);
        } else if constexpr (std::is_floating_point_v<T>) {
            const double number = value == 0 ? 0.0 : static_cast<double>(value);
            combineBits(std::bit_cast<std::uint64_t>(number));
        } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
            combineBits(static_cast<std::uint64_t>(value));
        } else if constexpr (std::is_same_v<T, Date>) {
            combineOne(value.secondsSince1970());
        } else if constexpr (IsSharedPtr<T>::value) {
            combineBits(reinterpret_cast<std::uintptr_t>(value.get()));
        } else if constexpr (HashableInto<T>) {
            value.hashInto(*this);
        } else if constexpr (HasHashValue<T>) {
            combineBits(value.hashValue());
        } else if constexpr (HasCodingFields<T>) {
            std::apply([&](const auto&... field) { (combineOne(value.*field.member), ...); }, T::codingFields());
        } else if constexpr (IsOptional<T>::value) {
            combineBits(value ? 1 : 0);
            if (value) combineOne(*value);
        } else if constexpr (IsVector<T>::value) {
            combineBits(value.size());
            for (const auto& element : value) combineOne(element);
        } else if constexpr (MapLike<T>) {
            std::uint64_t sum = 0;
            for (const auto& [key, element] : value) {
                Hasher entry;
                entry.combine(key, element);
                sum += entry.finalize();
            }
            combineBits(value.size());
            combineBits(sum);
        } else if constexpr (IsVariant<T>::value) {
            combineBits(value.index());
            std::visit([&](const auto& payload) { combineOne(payload); }, value);
        } else if constexpr (std::is_same_v<T, std::monostate>) {
            combineBits(0);
        } else {
            combineBits(std::hash<T>{}(value));
        }
    }

    std::uint64_t state_ = 0x243F6A8885A308D3ull;
};

template <class... Values>
std::size_t hashValues(const Values&... values) {
    Hasher hasher;
    hasher.combine(values...);
    return hasher.finalize();
}

// A hash function object for any type that feeds its own fields, for unordered containers.
struct FieldHash {
    template <HashableInto T>
    std::size_t operator()(const T& value) const {
        return hashValues(value);
    }
};

}  // namespace nuvlo::core

// std::hash for a record, so it can key unordered containers and page merges.
#define NUVLO_STD_HASH(Type)                                       \
    template <>                                                    \
    struct std::hash<Type> {                                       \
        std::size_t operator()(const Type& value) const {          \
            return ::nuvlo::core::hashValues(value);               \
        }                                                          \
    }
