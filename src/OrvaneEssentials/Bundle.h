#pragma once

// What the application knows about itself: its name, its versions and its resource folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::essentials {

// The build's version (the project version), read once.
const std::string& bundleVersion();
const std::string& bundleShortVersion();

// The application's name as people see it (the deployment's product name); nothing when the
// deployment gives none.
std::optional<std::string> bundleDisplayName();

// The folder of the application's own resource files: the one set at start-up, else
// "resources" beside the executable.
std::filesystem::path resourceDirectory();
void setResourceDirectory(std::filesystem::path directory);

// The resource file of that name (with its extension) when it exists in the resource folder.
// Only plain file names are looked up.
std::optional<std::filesystem::path> resourcePath(std::string_view fileName);

}  // namespace orvane::essentials