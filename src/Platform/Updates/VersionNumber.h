#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuvlo::platform {

// A dotted version number ("1.10.2") compared part by part as numbers, so 1.10 comes after 1.9;
// missing parts count as 0, so 1.2 equals 1.2.0. Only digits and dots are accepted: a feed entry
// whose version is anything else is not an update this reader can order.
class VersionNumber {
public:
    static constexpr std::size_t kMaxParts = 8;
    static constexpr std::size_t kMaxDigitsPerPart = 9;

    // Surrounding white space is ignored; nothing when the text is not a version number.
    static std::optional<VersionNumber> parse(std::string_view text);

    const std::vector<std::uint32_t>& parts() const noexcept { return parts_; }
    std::string text() const;

    std::strong_ordering operator<=>(const VersionNumber& other) const;
    bool operator==(const VersionNumber& other) const { return (*this <=> other) == 0; }

private:
    explicit VersionNumber(std::vector<std::uint32_t> parts) : parts_(std::move(parts)) {}
    std::vector<std::uint32_t> parts_;
};

}  // namespace nuvlo::platform
