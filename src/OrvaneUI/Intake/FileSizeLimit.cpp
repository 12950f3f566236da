#include "OrvaneUI/Intake/FileSizeLimit.h"

#include <QFile>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "OrvaneEssentials/FileSize.h"

namespace orvane::ui {

namespace {

// File systems whose "files" are the kernel's views (a process's environment and memory maps,
// device and tracing controls): they report a size of 0 or 4096 whatever they hold and may
// produce without end, so none of them is a file the user means to hand over.
constexpr std::array<unsigned long, 16> kKernelFileSystems{
    PROC_SUPER_MAGIC, SYSFS_MAGIC,     DEBUGFS_MAGIC,   TRACEFS_MAGIC,  SECURITYFS_MAGIC,  SELINUX_MAGIC,
    SMACK_MAGIC,      CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC, PSTOREFS_MAGIC, EFIVARFS_MAGIC,
    DEVPTS_SUPER_MAGIC, BINFMTFS_MAGIC, 0x62656570 /* configfs */, 0x65735543 /* fusectl */,
};

bool isOnKernelFileSystem(int descriptor) {
    struct statfs system {};
    // A file whose file system cannot be told is refused with the rest.
    if (::fstatfs(descriptor, &system) != 0) return true;
    const auto type = static_cast<unsigned long>(system.f_type);
    return std::find(kKernelFileSystems.begin(), kKernelFileSystems.end(), type) != kKernelFileSystems.end();
}

}  // namespace

std::optional<std::int64_t> openedRegularFileSize(const QString& path) {
    // Not following a final symbolic link, and never waiting on a pipe: the size is that of the
    // file opened, so swapping the path after a check cannot slip a larger file through.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    struct stat status {};
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && !isOnKernelFileSystem(descriptor);
    ::close(descriptor);
    if (!regular) return std::nullopt;
    return static_cast<std::int64_t>(status.st_size);
}

QString sizeLimitAlertText(std::optional<std::int64_t> maxSize) {
    const QString limit =
        maxSize ? QString::fromStdString(orvane::essentials::fileSizeString(*maxSize, orvane::essentials::FileSizeUnit::byte))
                : QString();
    return QObject::tr("Some of them have exceeded the maximum size limit: %1").arg(limit);
}

}  // namespace orvane::ui
