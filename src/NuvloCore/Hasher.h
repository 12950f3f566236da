#pragma once

// Order-sensitive hashing of values field by field, the way model types compare them: a type
// feeds its fields in declaration order, an optional a presence marker before its value, a list
// its count before its elements. Equal values hash equally; hash values are never stored or sent.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace nuvlo {

class Hasher;

// A type that feeds its own fields: `void hashInto(Hasher&) const`.
template <class T>
concept HashableInto = requires(const T& value, Hasher& hasher) { value.hashInto(hasher); };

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
    void combineOne(std::string_view text) noexcept { combineBits(std::hash<std::string_view>{}(text)); }
    void combineOne(const std::string& text) noexcept { combineOne(std::string_view(text)); }
    void combineOne(const char* text) noexcept { combineOne(std::string_view(text)); }
    void combineOne(bool flag) noexcept { combineBits(flag ? 1 : 0); }
    // 0 and -0 are equal numbers and so hash alike.
    void combineOne(double number) noexcept { combineBits(std::bit_cast<std::uint64_t>(number == 0 ? 0.0 : number)); }

    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    void combineOne(T number) noexcept {
        combineBits(static_cast<std::uint64_t>(number));
    }

    template <class T>
        requires std::is_enum_v<T>
    void combineOne(T value) noexcept {
        combineBits(static_cast<std::uint64_t>(value));
    }

    // Shared objects compare by identity, so they hash by address.
    template <class T>
    void combineOne(const std::shared_ptr<T>& object) noexcept {
        combineBits(reinterpret_cast<std::uintptr_t>(object.get()));
    }

    template <HashableInto T>
    void combineOne(const T& value) {
        value.hashInto(*this);
    }

    template <class T>
    void combineOne(const std::optional<T>& value) {
        combineBits(value ? 1 : 0);
        if (value) combineOne(*value);
    }

    template <class T>
    void combineOne(const std::vector<T>& values) {
        combineBits(values.size());
        for (const auto& value : values) combineOne(value);
    }

    // Maps hash their entries independently of any order, as they compare.
    template <class Key, class T>
    void combineOne(const std::map<Key, T>& entries) {
        std::uint64_t sum = 0;
        for (const auto& [key, value] : entries) {
            Hasher entry;
            entry.combine(key, value);
            sum += entry.finalize();
        }
        combineBits(entries.size());
        combineBits(sum);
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

}  // namespace nuvlo
