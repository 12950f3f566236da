#include "OrvaneUI/Intake/FileSizeLimit.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OrvaneEssentials/FileSize.h"

namespace orvane::ui {

std::optional<std::int64_t> openedRegularFileSize(const QString& path) {
    // Not following a final symbolic link, and never waiting on a pipe: the size is that of the
    // file opened, so swapping the path after a check cannot slip a larger file through.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    struct stat status {};
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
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
