/*
 * Reads a file's size from the file system and formats byte counts in steps of 1024 with one
 * decimal.
 */
#include "OrvaneEssentials/FileSize.h"

#include <sys/stat.h>

#include <array>
#include <charconv>

namespace orvane::essentials {

namespace {

std::string oneDecimal(double value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 1);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace

std::string fileSizeString(std::int64_t count, FileSizeUnit unit) {
    const double kilo = static_cast<double>(count) / 1024.0;
    const bool bits = unit == FileSizeUnit::bit;
    // Strictly above: 1,048,576 bytes give "1024.0KB", while 1,572,864 give "1.5MB".
    if (kilo > 1024.0) return oneDecimal(kilo / 1024.0) + (bits ? "Mb" : "MB");
    return oneDecimal(kilo) + (bits ? "Kb" : "KB");
}

std::optional<std::int64_t> fileSize(const std::filesystem::path& path) {
    struct stat status {};
    // stat follows symbolic links, so a link reports its target's size.
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return static_cast<std::int64_t>(status.st_size);
}

}  // namespace orvane::essentials
