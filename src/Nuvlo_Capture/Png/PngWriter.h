#pragma once

// Our PNG encoder for captures: every row gets the cheapest of the standard filters, the image is
// cut into strips of rows that are filtered and deflated on a thread pool (one strip when the pool
// has one thread), and the strips are joined into one zlib stream, so the result is one ordinary
// PNG file that any decoder reads. Blocking; safe to call from any thread.

#include <QByteArray>
#include <QCoroTask>

#include <cstddef>
#include <optional>

class QImage;
class QThreadPool;

namespace nuvlo::capture {

class PngWriter {
public:
    struct Options {
        // Deflate level of each strip (0-9; libdeflate's levels, which at 2 write smaller files
        // than zlib's level 2, faster). Low levels are fast; the filters keep the size close to
        // what a slower encoder writes.
        int compressionLevel = 2;
        // Rows per strip are chosen so a strip holds about this many filtered bytes.
        int stripBytes = 1 << 20;
        // The pool the strips run on; null: a pool of the writer's own, one thread per core.
        QThreadPool* pool = nullptr;
    };

    // The image as a PNG file (8-bit RGB, or RGBA when the image has an alpha channel), or
    // nothing for a null image or one too large to describe.
    static std::optional<QByteArray> encode(const QImage& image);
    static std::optional<QByteArray> encode(const QImage& image, const Options& options);

    // The strip buffers kept from one encoding to the next (a few megabytes for each pool thread
    // that encoded), let go; the next encoding makes them again. Safe while encodings run: those
    // keep theirs until they finish.
    static void releaseBuffers();
    static std::size_t keptBufferBytes();
};

// The PNG encoding of an image; nothing when it cannot be encoded.
std::optional<QByteArray> pngData(const QImage& image);

// The same, computed on a worker thread and awaited from the caller's thread.
QCoro::Task<std::optional<QByteArray>> pngDataOnWorker(QImage image);

}  // namespace nuvlo::capture
