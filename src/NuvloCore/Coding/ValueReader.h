#pragma once

#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "NuvloCore/Coding/DecodingError.h"
#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::core::coding {

// Deepest nesting of objects and arrays any decode accepts; deeper input is data corrupted,
// so hostile content cannot exhaust the stack.
inline constexpr int kMaxNestingDepth = 100;

// A JSON value being decoded, with where it sits (its coding path, kept as a chain of readers
// on the stack and built into a CodingPath only when an error is raised).
class ValueReader {
public:
    explicit ValueReader(const boost::json::value& root) noexcept : value_(&root) {}

    const boost::json::value& json() const noexcept { return *value_; }
    bool isNull() const noexcept { return value_->is_null(); }
    int depth() const noexcept { return depth_; }
    CodingPath codingPath() const;

    // Decodes this value as T through its coder.
    template <class T>
    T decode() const {
        return Coder<T>::decode(*this);
    }

    // Primitive reads: null is valueNotFound, another JSON type is typeMismatch.
    std::string_view string() const;
    bool boolean() const;
    std::int64_t int64() const;  // integral numbers only (1.0 counts); 1.5 is dataCorrupted
    double number() const;
    const boost::json::object& object() const;
    const boost::json::array& array() const;

    // Keyed reads on an object value (typeMismatch when this is not an object).
    bool contains(std::string_view key) const;
    // The value under the key, or nullptr when the key is missing.
    const boost::json::value* find(std::string_view key) const;
    ValueReader at(std::string_view key) const;  // keyNotFound when missing
    ValueReader child(std::string_view key, const boost::json::value& value) const;
    ValueReader child(std::size_t index, const boost::json::value& value) const;

    template <class T>
    T required(std::string_view key) const {
        return at(key).decode<T>();
    }

    template <class T>
    std::optional<T> optional(std::string_view key) const {
        const auto* found = find(key);
        if (found == nullptr || found->is_null()) return std::nullopt;
        return child(key, *found).decode<T>();
    }

    [[noreturn]] void fail(DecodingErrorKind kind, std::string debugDescription) const;
    [[noreturn]] void failKeyNotFound(std::string_view key) const;
    // Expected a value of `expected` and found something else: null gives valueNotFound,
    // any other JSON type typeMismatch.
    [[noreturn]] void failType(std::string_view expected) const;

private:
    ValueReader(const boost::json::value& value, const ValueReader& parent, std::string_view key,
                std::size_t index, bool isIndex);

    const boost::json::value* value_;
    const ValueReader* parent_ = nullptr;
    std::string_view key_;
    std::size_t index_ = 0;
    bool isIndex_ = false;
    int depth_ = 1;  // the top-level value is the first level
};

// "a string", "a number", ... as the decoder's messages name JSON types.
std::string_view jsonTypeName(const boost::json::value& value) noexcept;

}  // namespace nuvlo::core::coding
