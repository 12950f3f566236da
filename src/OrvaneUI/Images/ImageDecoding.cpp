#include "OrvaneUI/Images/ImageDecoding.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>

#include "OrvaneUI/Images/ImageLoadError.h"

namespace orvane::ui {
namespace {

std::int64_t pixelCount(const QSize& size) {
    return static_cast<std::int64_t>(size.width()) * static_cast<std::int64_t>(size.height());
}

// What a worker hands back: exceptions do not cross QFuture unless they are QExceptions.
struct DecodeOutcome {
    QImage image;
    std::optional<ImageLoadError> error;
};

DecodeOutcome decodeCaught(const QByteArray& bytes, const ImageLimits& limits) {
    try {
        return {decodeImage(bytes, limits), std::nullopt};
    } catch (const ImageLoadError& error) {
        return {QImage(), error};
    }
}

// The most a decoder keeps per pixel: 16 bits for each of four channels (a 16-bit PNG).
constexpr std::int64_t kMaxBytesPerPixel = 8;

// Qt refuses, in the decoder itself, any image larger than QImageReader's allocation limit, a
// process-wide number (128 MB in Qt 6.4) below what the kit's own pixel cap admits: a 36
// megapixel photo would decode to nothing. Qt offers no limit per reader, so a read that the
// pixel cap has admitted raises the process's limit to what that image needs, no further, for as
// long as it reads; the last read to end puts back the limit it found. Reads on other threads
// meanwhile see at most the largest admitted image's size, never an unlimited reader.
class AllocationLimitRaise {
public:
    explicit AllocationLimitRaise(std::int64_t bytes) {
        const int megabytes = static_cast<int>(std::min<std::int64_t>((bytes + (1 << 20) - 1) >> 20, 1 << 30));
        const std::lock_guard lock(mutex());
        State& state = shared();
        if (state.readers++ == 0) {
            state.found = QImageReader::allocationLimit();
            state.raisedTo = state.found;
        }
        // A limit of 0 is already unlimited: nothing to raise.
        if (state.raisedTo != 0 && megabytes > state.raisedTo) {
            state.raisedTo = megabytes;
            QImageReader::setAllocationLimit(megabytes);
        }
    }
    ~AllocationLimitRaise() {
        const std::lock_guard lock(mutex());
        State& state = shared();
        if (--state.readers == 0 && state.raisedTo != state.found) QImageReader::setAllocationLimit(state.found);
    }
    AllocationLimitRaise(const AllocationLimitRaise&) = delete;
    AllocationLimitRaise& operator=(const AllocationLimitRaise&) = delete;

private:
    struct State {
        int readers = 0;
        int found = 0;
        int raisedTo = 0;
    };
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static State& shared() {
        static State s;
        return s;
    }
};

}  // namespace

QImage decodeImage(const QByteArray& bytes, const ImageLimits& limits) {
    using Kind = ImageLoadError::Kind;
    if (bytes.size() > limits.maxBytes) {
        throw ImageLoadError(Kind::tooLarge, "image of " + std::to_string(bytes.size()) + " bytes");
    }
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Refused before any pixel is allocated. An image admitted by its declared size may take as
    // much memory as that size needs; one that declares no size up front is bounded by the pixel
    // cap instead, and checked again after reading.
    const QSize declared = reader.size();
    if (declared.isValid() && pixelCount(declared) > limits.maxPixels) {
        throw ImageLoadError(Kind::tooManyPixels, "image declares " + std::to_string(declared.width()) + " x " +
                                                      std::to_string(declared.height()) + " pixels");
    }
    const std::int64_t admittedPixels = declared.isValid() ? pixelCount(declared) : limits.maxPixels;
    QImage image;
    {
        const AllocationLimitRaise raise(admittedPixels * kMaxBytesPerPixel);
        image = reader.read();
    }
    if (image.isNull()) {
        throw ImageLoadError(Kind::undecodable, "no readable image: " + reader.errorString().toStdString());
    }
    if (pixelCount(image.size()) > limits.maxPixels) {
        throw ImageLoadError(Kind::tooManyPixels, "image has too many pixels");
    }
    return image;
}

QCoro::Task<QImage> decodeImageInBackground(QByteArray bytes, ImageLimits limits) {
    QFuture<DecodeOutcome> future =
        QtConcurrent::run([bytes = std::move(bytes), limits] { return decodeCaught(bytes, limits); });
    DecodeOutcome outcome = co_await future;
    if (outcome.error) throw *outcome.error;
    QImage image = std::move(outcome.image);
    co_return image;
}

namespace {

// File systems whose files are made up as they are read: their sizes say nothing (often 0), and
// reading one can be endless or have effects. A picked image never lives there.
bool isSyntheticFileSystem(int descriptor) {
    struct statfs system {};
    if (::fstatfs(descriptor, &system) != 0) return true;
    constexpr unsigned long kSynthetic[] = {
        0x9fa0,      // proc
        0x62656572,  // sysfs
        0x64626720,  // debugfs
        0x74726163,  // tracefs
        0x73636673,  // securityfs
        0x27e0eb,    // cgroup
        0x63677270,  // cgroup2
        0xcafe4a11,  // bpf
        0x6165676c,  // pstore
        0xde5e81e4,  // efivarfs
        0x62656570,  // configfs
    };
    const auto type = static_cast<unsigned long>(system.f_type);
    return std::find(std::begin(kSynthetic), std::end(kSynthetic), type) != std::end(kSynthetic);
}

}  // namespace

QByteArray readImageFile(const QString& path, const ImageLimits& limits) {
    using Kind = ImageLoadError::Kind;
    // Opened without blocking (a FIFO would wait for a writer) and checked on the opened
    // descriptor, so a path swapped after a check still cannot make us read a device or a pipe.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) throw ImageLoadError(Kind::unreadableFile, "cannot open " + path.toStdString());
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw ImageLoadError(Kind::unreadableFile, "cannot read " + path.toStdString());
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || isSyntheticFileSystem(descriptor)) {
        throw ImageLoadError(Kind::unreadableFile, path.toStdString() + " is no regular file");
    }
    if (status.st_size > limits.maxBytes) {
        throw ImageLoadError(Kind::tooLarge, path.toStdString() + " is larger than an image may be");
    }
    // Exactly what the file says it holds, and nothing reserved beyond it.
    const auto size = static_cast<qsizetype>(status.st_size);
    QByteArray bytes(size, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < size) {
        const qint64 read = file.read(bytes.data() + filled, size - filled);
        if (read <= 0) break;
        filled += static_cast<qsizetype>(read);
    }
    if (file.error() != QFileDevice::NoError) throw ImageLoadError(Kind::unreadableFile, "cannot read " + path.toStdString());
    if (filled < size) bytes.truncate(filled);  // shrank while read: what is there
    // A file that yields more than its size claims is no ordinary file (or grew while read).
    char more = 0;
    if (file.read(&more, 1) > 0) throw ImageLoadError(Kind::unreadableFile, path.toStdString() + " holds more than its size says");
    return bytes;
}

}  // namespace orvane::ui
