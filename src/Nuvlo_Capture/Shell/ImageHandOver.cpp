#include "Nuvlo_Capture/Shell/ImageHandOver.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <spdlog/logger.h>

#include "NuvloRuntime/Logging.h"

namespace nuvlo::capture {

namespace {

struct OpenFile {
    int descriptor = -1;
    std::int64_t size = 0;
    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile(OpenFile&& other) noexcept : descriptor(std::exchange(other.descriptor, -1)), size(other.size) {}
    ~OpenFile() {
        if (descriptor >= 0) ::close(descriptor);
    }
};

// Reads at most `limit` + 1 bytes, so a file that grew past the limit since it was measured shows.
bool readAll(int descriptor, std::int64_t limit, QByteArray& bytes) {
    bytes.resize(qsizetype(limit + 1));
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(descriptor, bytes.data() + filled, std::size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        filled += got;
    }
    bytes.resize(filled);
    return filled <= limit;
}

}  // namespace

std::string handOverProblem(const std::vector<std::string>& paths, std::int64_t limit) {
    for (const std::string& path : paths) {
        OpenFile file;
        file.descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (file.descriptor < 0) return path + ": " + std::strerror(errno);
        struct stat status {};
        if (::fstat(file.descriptor, &status) != 0) return path + ": " + std::strerror(errno);
        if (!S_ISREG(status.st_mode)) return path + ": not a regular file";
        if (status.st_size > limit) continue;
        QFile opened;
        if (!opened.open(file.descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return path + ": cannot be read";
        // Told by its content, whatever the file's name says.
        QImageReader reader(&opened);
        if (!reader.canRead()) return path + ": not an image (PNG, JPEG, GIF, BMP and the like)";
    }
    return {};
}

HandedImages readHandedImages(const std::vector<std::string>& paths, std::int64_t limit) {
    HandedImages result;
    auto refuse = [&](const std::string& path, const std::string& why) {
        result.refused = true;
        result.reason = path + ": " + why;
        result.images.clear();
        return result;
    };
    std::size_t count = paths.size();
    if (count > kMostHandedFiles) {
        count = kMostHandedFiles;
        result.cut = true;
        result.reason = std::to_string(paths.size() - count) + " file(s) beyond the first " +
                        std::to_string(kMostHandedFiles);
    }
    std::vector<OpenFile> files;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& path = paths[i];
        OpenFile file;
        // Non-blocking, so naming a pipe cannot stall us before fstat says what it is.
        file.descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (file.descriptor < 0) return refuse(path, std::strerror(errno));
        struct stat status {};
        if (::fstat(file.descriptor, &status) != 0) return refuse(path, std::strerror(errno));
        if (!S_ISREG(status.st_mode)) return refuse(path, "not a regular file");
        if (status.st_size > limit) return refuse(path, "larger than " + std::to_string(limit) + " bytes");
        file.size = status.st_size;
        files.push_back(std::move(file));
    }
    // Decoded one at a time, each within what the hand-over has left: four bytes a pixel.
    std::int64_t pixelsLeft = kMostHandedPixels;
    for (std::size_t i = 0; i < files.size(); ++i) {
        QByteArray bytes;
        if (!readAll(files[i].descriptor, limit, bytes)) return refuse(paths[i], "could not be read within the size limit");
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize declared = reader.size();
        if (declared.isValid() && std::int64_t(declared.width()) * declared.height() > pixelsLeft) {
            result.cut = true;
            result.reason = paths[i] + " and the files after it: more than " + std::to_string(kMostHandedPixels) +
                            " pixels in all";
            break;
        }
        const std::int64_t bytesLeftMB = (pixelsLeft * 4 + (1 << 20) - 1) >> 20;
        reader.setAllocationLimit(int(std::min<std::int64_t>(kHandedImageAllocationLimitMB, std::max<std::int64_t>(bytesLeftMB, 1))));
        QImage image = reader.read();
        if (image.isNull()) continue;
        // A deep image (16 bits a channel) takes more than four bytes a pixel and counts so.
        pixelsLeft -= std::max<std::int64_t>(std::int64_t(image.width()) * image.height(), image.sizeInBytes() / 4);
        result.images.push_back(std::move(image));
    }
    return result;
}

QCoro::Task<void> ImageHandOver::handOver(std::vector<std::string> paths) {
    if (target_.openAISession) target_.openAISession();
    QFuture<HandedImages> reading = QtConcurrent::run([paths = std::move(paths)] { return readHandedImages(paths); });
    HandedImages handed = co_await reading;
    static const auto log = runtime::logger("ImageHandOver");
    if (handed.refused) {
        log->warn("Refused the handed files: {}", handed.reason);
        if (target_.sizeExceedLimitAlert) target_.sizeExceedLimitAlert();
        if (target_.tellUser) target_.tellUser(handed.reason);
        co_return;
    }
    if (handed.cut) {
        log->warn("Refused some of the handed files: {}", handed.reason);
        if (target_.sizeExceedLimitAlert) target_.sizeExceedLimitAlert();
        if (target_.tellUser) target_.tellUser(handed.reason);
    } else if (handed.images.empty()) {
        if (target_.tellUser) target_.tellUser("None of the files is an image.");
    }
    sendImages(std::move(handed.images));
}

void ImageHandOver::sendImages(std::vector<QImage> images) {
    if (images.empty()) return;
    if (target_.hasDestination && target_.hasDestination()) {
        if (target_.post) target_.post(std::move(images));
    } else if (target_.scheduleAICapture) {
        target_.scheduleAICapture(std::move(images));
    }
}

}  // namespace nuvlo::capture
