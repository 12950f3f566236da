#include "NuvloAWS/FileType.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "NuvloAWS/URLError.h"
#include "NuvloCore/Identifier.h"

namespace nuvlo::aws {

namespace {

// The key layout of each kind: {0}, {1}, {2} are the values in order, {uuid} a fresh UUID,
// {time} the milliseconds since 1970.
constexpr std::array kLayouts{
    std::pair{FileType::Kind::userAvatar, std::string_view("upload/avatars/users/{0}_{uuid}")},
    std::pair{FileType::Kind::userCover, std::string_view("upload/covers/users/{0}_{uuid}")},
    std::pair{FileType::Kind::workspaceLogo, std::string_view("upload/avatars/workspaces/{0}_{uuid}")},
    std::pair{FileType::Kind::groupCover, std::string_view("upload/covers/workspaces/{0}/{1}_{uuid}")},
    std::pair{FileType::Kind::resource, std::string_view("upload/users/{0}/workspaces/{1}/{time}/{2}")},
};

constexpr std::size_t kMaxKeyBytes = 1024;

bool isValidUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < minimum[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

void requireSegment(std::string_view value) {
    if (value.empty() || value == "." || value == ".." || value.find('/') != std::string_view::npos ||
        hasControlCharacter(value) || !isValidUTF8(value)) {
        throw URLError(URLError::Code::badURL, "\"" + std::string(value) + "\" cannot be part of an object key");
    }
}

}  // namespace

FileType FileType::userAvatar(std::string userID) { return {Kind::userAvatar, {std::move(userID)}}; }
FileType FileType::userCover(std::string userID) { return {Kind::userCover, {std::move(userID)}}; }
FileType FileType::workspaceLogo(std::string workspaceID) { return {Kind::workspaceLogo, {std::move(workspaceID)}}; }
FileType FileType::groupCover(std::string workspaceID, std::string groupID) {
    return {Kind::groupCover, {std::move(workspaceID), std::move(groupID)}};
}
FileType FileType::resource(std::string userID, std::string workspaceID, std::string name) {
    return {Kind::resource, {std::move(userID), std::move(workspaceID), std::move(name)}};
}

std::string FileType::objectKey(runtime::Date now, std::string_view fileExtension) const {
    const auto layout = std::find_if(kLayouts.begin(), kLayouts.end(), [&](const auto& entry) { return entry.first == kind_; });
    std::string_view pattern = layout->second;
    std::string key;
    while (!pattern.empty()) {
        const auto open = pattern.find('{');
        key.append(pattern.substr(0, open));
        if (open == std::string_view::npos) break;
        const auto close = pattern.find('}', open);
        const auto placeholder = pattern.substr(open + 1, close - open - 1);
        if (placeholder == "uuid") {
            key += core::makeUUIDString();
        } else if (placeholder == "time") {
            key += std::to_string(static_cast<std::int64_t>(now.secondsSince1970() * 1000.0));
        } else {
            const auto& value = values_.at(static_cast<std::size_t>(placeholder.front() - '0'));
            requireSegment(value);
            key += value;
        }
        pattern.remove_prefix(close + 1);
    }
    if (fileExtension.find('/') != std::string_view::npos || hasControlCharacter(fileExtension) ||
        !isValidUTF8(fileExtension)) {
        throw URLError(URLError::Code::badURL, "\"" + std::string(fileExtension) + "\" cannot be a file extension");
    }
    key += '.';
    key += fileExtension;
    if (key.size() > kMaxKeyBytes) throw URLError(URLError::Code::badURL, "object key longer than 1024 bytes");
    return key;
}

}  // namespace nuvlo::aws
