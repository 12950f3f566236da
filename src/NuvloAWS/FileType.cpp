/*
 * Builds the object key under which a file is stored. The factory functions pair a kind with its
 * values, in the order in which that kind's layout numbers them. objectKey() finds the layout,
 * fills its placeholders from left to right and appends the extension. Values are not checked when
 * a FileType is made, only when objectKey() uses them.
 */
#include "NuvloAWS/FileType.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "NuvloAWS/URLError.h"
#include "NuvloCore/Identifier.h"
#include "OrvaneEssentials/UTF8.h"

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

// Compared with size(), so it counts bytes and not characters.
constexpr std::size_t kMaxKeyBytes = 1024;

bool hasControlCharacter(std::string_view text) {
    // The unsigned parameter matters: as signed char, the bytes of non-ASCII UTF-8 characters
    // would be negative and pass for control characters.
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// Keeps a value from changing the key's path: an ID "a/b" would add a level and file the object
// under another prefix.
void requireSegment(std::string_view value) {
    if (value.empty() || value == "." || value == ".." || value.find('/') != std::string_view::npos ||
        hasControlCharacter(value) || !orvane::essentials::isValidUTF8(value)) {
        throw URLError(URLError::Code::badURL, "\"" + std::string(value) + "\" cannot be part of an object key");
    }
}

}  // namespace

FileType FileType::userAvatar(std::string userID) { return {Kind::userAvatar, {std::move(userID)}}; }
FileType FileType::userCover(std::string userID) { return {Kind::userCover, {std::move(userID)}}; }
FileType FileType::workspaceLogo(std::string workspaceID) { return {Kind::workspaceLogo, {std::move(workspaceID)}}; }
// The workspace comes first because the layout uses it as {0} and the group as {1}.
FileType FileType::groupCover(std::string workspaceID, std::string groupID) {
    return {Kind::groupCover, {std::move(workspaceID), std::move(groupID)}};
}
FileType FileType::resource(std::string userID, std::string workspaceID, std::string name) {
    return {Kind::resource, {std::move(userID), std::move(workspaceID), std::move(name)}};
}

std::string FileType::objectKey(runtime::Date now, std::string_view fileExtension) const {
    // Each Kind has its row, so the search succeeds; a new Kind needs a row too, because the
    // result is used without a check for end().
    const auto layout = std::find_if(kLayouts.begin(), kLayouts.end(), [&](const auto& entry) { return entry.first == kind_; });
    std::string_view pattern = layout->second;
    std::string key;
    // For userAvatar("u1") the rounds append "upload/avatars/users/" and "u1", then "_" and the
    // UUID.
    while (!pattern.empty()) {
        const auto open = pattern.find('{');
        key.append(pattern.substr(0, open));
        // No placeholder is left, and the append above has already taken the whole rest.
        if (open == std::string_view::npos) break;
        const auto close = pattern.find('}', open);
        const auto placeholder = pattern.substr(open + 1, close - open - 1);
        if (placeholder == "uuid") {
            key += core::makeUUIDString();
        } else if (placeholder == "time") {
            // A time fixed by keyedAt() wins over `now`. Seconds become whole milliseconds: 12.5
            // gives 12500.
            key += std::to_string(static_cast<std::int64_t>(keyTime_.value_or(now).secondsSince1970() * 1000.0));
        } else {
            // Reads a single digit, so "{1}" picks values_[1]; at() throws if the factory gave
            // fewer values than the layout names.
            const auto& value = values_.at(static_cast<std::size_t>(placeholder.front() - '0'));
            requireSegment(value);
            key += value;
        }
        pattern.remove_prefix(close + 1);
    }
    // An empty extension passes, and the key then ends in the dot added below.
    if (fileExtension.find('/') != std::string_view::npos || hasControlCharacter(fileExtension) ||
        !orvane::essentials::isValidUTF8(fileExtension)) {
        throw URLError(URLError::Code::badURL, "\"" + std::string(fileExtension) + "\" cannot be a file extension");
    }
    key += '.';
    key += fileExtension;
    // Checked last, so the limit covers the layout text, the values and the extension together.
    if (key.size() > kMaxKeyBytes) throw URLError(URLError::Code::badURL, "object key longer than 1024 bytes");
    return key;
}

}  // namespace nuvlo::aws
