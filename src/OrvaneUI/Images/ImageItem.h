#pragma once

// One image the user picked: its bytes exactly as read, the decoded picture when the bytes are
// one, and the name and extension it came with.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

#include "OrvaneUI/Images/ImageDecoding.h"

namespace orvane::ui {

class ImageItemTransferError final : public std::runtime_error {
public:
    enum class Kind { importFailed };
    explicit ImageItemTransferError(const std::string& detail) : std::runtime_error(detail) {}
    Kind kind() const noexcept { return Kind::importFailed; }
};

struct ImageItem {
    std::optional<QImage> image;  // absent when the bytes are no decodable image
    QByteArray data;
    std::optional<QString> name;  // a file's name with its extension; absent for a library photo
    QString extension;            // a file's path extension, or the kind the bytes start with

    // A photo from the library: it must decode (ImageItemTransferError otherwise); named by
    // nothing, its extension taken from its first byte ("png", "jpeg", ..., "uknown").
    static ImageItem fromTransferredData(QByteArray data, const ImageLimits& limits = {});
    // A file from disk: delivered whether or not its bytes decode.
    static ImageItem fromFile(const QString& path, QByteArray data, const ImageLimits& limits = {});
};

// What one pick may bring in all together, beyond each image's own limits: a handful of small
// files that each decode to a huge canvas, or thousands of tiny ones, must not take the
// machine's memory or minutes of work. A pick over any of these is refused as a whole
// (ImageItemTransferError) before more is read.
struct ImageSetLimits {
    qsizetype maxCount = 100;
    std::int64_t maxBytes = 256LL * 1024 * 1024;
    std::int64_t maxPixels = 120'000'000;  // 480 MB as 32-bit pixels
};

// Reading and decoding run on a worker thread; the results arrive on the calling thread.
//
// Library photos, in order: a file that cannot be read yields nothing and is skipped; one that
// does not decode fails the whole pick (ImageItemTransferError).
QCoro::Task<std::vector<ImageItem>> importLibraryPhotos(QStringList paths, ImageLimits limits = {}, ImageSetLimits setLimits = {});
// Files from disk, in order: unreadable ones (not a regular file, too large, gone) are left
// out; the others are delivered, decoded or not.
QCoro::Task<std::vector<ImageItem>> importDiskFiles(QStringList paths, ImageLimits limits = {}, ImageSetLimits setLimits = {});

}  // namespace orvane::ui
