#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "OrvaneEssentials/DomainError.h"

namespace nuvlo::core::coding {

// One step of a coding path: an object key or an array index.
struct CodingKey {
    std::variant<std::string, std::size_t> value;

    static CodingKey key(std::string_view name) { return {std::string(name)}; }
    static CodingKey index(std::size_t position) { return {position}; }
    bool isIndex() const noexcept { return std::holds_alternative<std::size_t>(value); }
    std::string text() const;
    bool operator==(const CodingKey&) const = default;
};

using CodingPath = std::vector<CodingKey>;

// "a.b[0].c"; the empty path is the top-level value.
std::string describe(const CodingPath& path);

enum class DecodingErrorKind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };

std::string_view toString(DecodingErrorKind kind) noexcept;

// The decoder's error: what went wrong and where. For keyNotFound the path ends with the
// missing key; for the other kinds it ends at the value that failed.
class DecodingError : public orvane::essentials::DomainError {
public:
    DecodingError(DecodingErrorKind kind, CodingPath path, std::string debugDescription);

    DecodingErrorKind kind() const noexcept { return kind_; }
    const CodingPath& codingPath() const noexcept { return path_; }
    const std::string& debugDescription() const noexcept { return debugDescription_; }

private:
    DecodingErrorKind kind_;
    CodingPath path_;
    std::string debugDescription_;
};

// A multi-line dump of the whole error (kind, coding path, description), for standard output.
std::string dump(const DecodingError& error);

// A value that has no JSON form (a non-finite number, for instance).
class EncodingError : public orvane::essentials::DomainError {
public:
    explicit EncodingError(const std::string& description)
        : DomainError("NuvloCore.EncodingError", 0, description) {}
};

}  // namespace nuvlo::core::coding
