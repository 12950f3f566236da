#include "OrvaneUI/Images/ImageDecoding.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Refused before any pixel is allocated. Formats that do not declare their size up front
    // are still bounded by QImageReader's process-wide allocation limit (left at Qt's default,
    // which other decoders of the program rely on too), then checked after reading.
    const QSize declared = reader.size();
    if (declared.isValid() && pixelCount(declared) > limits.maxPixels) {
        throw ImageLoadError(Kind::tooManyPixels, "image declares " + std::to_string(declared.width()) + " x " +
                                                      std::to_string(declared.height()) + " pixels");
    }
    QImage image = reader.read();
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

QByteArray readImageFile(const QString& path, const ImageLimits& limits) {
    using Kind = ImageLoadError::Kind;
    // Opened without blocking (a FIFO would wait for a writer) and checked on the opened
    // descriptor, so a path swapped after a check still cannot make us read a device or a pipe.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) throw ImageLoadError(Kind::unreadableFile, "cannot open " + path.toStdString());
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw ImageLoadError(Kind::unreadableFile, path.toStdString() + " is no regular file");
    }
    if (status.st_size > limits.maxBytes) {
        ::close(descriptor);
        throw ImageLoadError(Kind::tooLarge, path.toStdString() + " is larger than an image may be");
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw ImageLoadError(Kind::unreadableFile, "cannot read " + path.toStdString());
    }
    QByteArray bytes = file.read(limits.maxBytes + 1);
    if (bytes.size() > limits.maxBytes) throw ImageLoadError(Kind::tooLarge, path.toStdString() + " grew while read");
    if (file.error() != QFileDevice::NoError) {
        throw ImageLoadError(Kind::unreadableFile, "cannot read " + path.toStdString());
    }
    return bytes;
}

}  // namespace orvane::ui
