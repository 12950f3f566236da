/*
 * Supplies the application's name, its versions and the location of its resource files. Name and
 * versions come from deployment constants, while the folder is process-wide state that
 * setResourceDirectory writes and resourceDirectory reads under one mutex. resourcePath asks
 * resourceDirectory on each call, so a newly set folder affects only later lookups.
 */
#include "OrvaneEssentials/Bundle.h"

#include <mutex>
#include <system_error>

#include "NuvloDeployment.h"

namespace orvane::essentials {

namespace fs = std::filesystem;

namespace {

struct ResourceFolder {
    std::mutex mutex;
    std::optional<fs::path> chosen;
};

ResourceFolder& resourceFolder() {
    static ResourceFolder folder;
    return folder;
}

fs::path executableDirectory() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : executable.parent_path();
}

}  // namespace

const std::string& bundleVersion() {
    static const std::string version = nuvlo::deployment::applicationVersion;
    return version;
}

const std::string& bundleShortVersion() {
    static const std::string version = nuvlo::deployment::applicationVersion;
    return version;
}

std::optional<std::string> bundleDisplayName() {
    const std::string_view name = nuvlo::deployment::productName;
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

fs::path resourceDirectory() {
    auto& folder = resourceFolder();
    std::lock_guard lock(folder.mutex);
    // Copied out while the lock is held, so the caller's path stays valid if another thread sets a
    // new folder.
    if (folder.chosen) return *folder.chosen;
    return executableDirectory() / "resources";
}

void setResourceDirectory(fs::path directory) {
    auto& folder = resourceFolder();
    std::lock_guard lock(folder.mutex);
    folder.chosen = std::move(directory);
}

std::optional<fs::path> resourcePath(std::string_view fileName) {
    const fs::path name(fileName);
    // has_parent_path turns away "a/b" and "/a"; "." and ".." have no parent path, so they need
    // their own tests.
    if (fileName.empty() || name.has_parent_path() || name == "." || name == "..") return std::nullopt;
    const fs::path path = resourceDirectory() / name;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    return path;
}

}  // namespace orvane::essentials
