#pragma once

// Decoding of image bytes that come from outside. Every decode is bounded twice: by the number
// of encoded bytes accepted and by the number of pixels the decoded image may have, so that a
// small file declaring a huge canvas (a decompression bomb) is refused before any allocation.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

#include <qcoro/qcorotask.h>

namespace orvane::ui {

struct ImageLimits {
    std::int64_t maxBytes = 32LL * 1024 * 1024;
    std::int64_t maxPixels = 40'000'000;  // about 7,000 x 5,700; 160 MB as 32-bit pixels
};

// Throws ImageLoadError (tooLarge, tooManyPixels or undecodable).
QImage decodeImage(const QByteArray& bytes, const ImageLimits& limits = {});

// The same on a worker thread, awaited from the calling (main) thread.
QCoro::Task<QImage> decodeImageInBackground(QByteArray bytes, ImageLimits limits = {});

// Reads a local file for decoding: a regular file only (not on a file system like /proc or /sys
// whose files are made up as they are read), its size checked on the opened file and exactly
// that many bytes read; a file that yields more than its size is refused.
// Throws ImageLoadError (unreadableFile or tooLarge).
QByteArray readImageFile(const QString& path, const ImageLimits& limits = {});

}  // namespace orvane::ui
