#pragma once

// The one size rule of the kit's file intake (importers and drop destinations alike): a file
// passes when it is a regular file, opened without following a symbolic link, whose size on the
// opened file is at most the limit. A file of exactly the limit passes; one byte more does not.

#include <QString>

#include <cstdint>
#include <optional>

namespace orvane::ui {

// The size of the regular file at `path`, read from the opened file; nothing for a folder, a
// symbolic link, a device or pipe, a file of the kernel's pseudo file systems (/proc, /sys,
// debugfs and the like, whose sizes say nothing of what they produce), or a file that cannot be
// opened.
std::optional<std::int64_t> openedRegularFileSize(const QString& path);

inline bool isWithinSizeLimit(std::int64_t size, std::int64_t maxSize) { return size <= maxSize; }

// The alert text shown when a pick or a drop is refused for its size ("" limit text without one).
QString sizeLimitAlertText(std::optional<std::int64_t> maxSize);

}  // namespace orvane::ui
