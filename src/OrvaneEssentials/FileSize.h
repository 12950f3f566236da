#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orvane::essentials {

enum class FileSizeUnit { bit, byte };

// "1.5KB", "1024.0KB", "1.0MB": one decimal with a point whatever the locale, MB above 1024 KB.
// Callers pass byte; with bit the same arithmetic is labelled "Kb" and "Mb".
std::string fileSizeString(std::int64_t count, FileSizeUnit unit = FileSizeUnit::byte);

// The size in bytes of the file at `path`; nothing when it cannot be read.
std::optional<std::int64_t> fileSize(const std::filesystem::path& path);

}  // namespace orvane::essentials