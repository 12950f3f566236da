#include "Platform/Updates/VersionNumber.h"

#include <algorithm>

namespace nuvlo::platform {

namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

std::optional<VersionNumber> VersionNumber::parse(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) return std::nullopt;
    std::vector<std::uint32_t> parts;
    std::size_t start = 0;
    while (true) {
        const auto dot = text.find('.', start);
        const auto part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.empty() || part.size() > kMaxDigitsPerPart) return std::nullopt;
        if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
        std::uint32_t value = 0;
        for (char c : part) value = value * 10 + static_cast<std::uint32_t>(c - '0');
        parts.push_back(value);
        if (parts.size() > kMaxParts) return std::nullopt;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return VersionNumber(std::move(parts));
}

std::string VersionNumber::text() const {
    std::string out;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        if (i > 0) out += '.';
        out += std::to_string(parts_[i]);
    }
    return out;
}

std::strong_ordering VersionNumber::operator<=>(const VersionNumber& other) const {
    const auto count = std::max(parts_.size(), other.parts_.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t mine = i < parts_.size() ? parts_[i] : 0;
        const std::uint32_t theirs = i < other.parts_.size() ? other.parts_[i] : 0;
        if (mine != theirs) return mine <=> theirs;
    }
    return std::strong_ordering::equal;
}

}  // namespace nuvlo::platform
