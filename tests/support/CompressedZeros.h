#pragma once

// The body a hostile server sends to make a client inflate far more than it received: `size`
// zero bytes compressed, as a zlib stream (HTTP's "deflate") or a gzip stream, a few dozen
// kilobytes that expand to `size`. Made piece by piece, never holding `size` bytes.

#include <QByteArray>

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace nuvlo::testing {

enum class CompressedFraming { zlib, gzip };

inline QByteArray compressedZeros(std::size_t size, CompressedFraming framing) {
    z_stream z{};
    // zlib's window bits: plus 16 asks for the gzip header and trailer instead of zlib's.
    const int windowBits = framing == CompressedFraming::gzip ? 16 + MAX_WBITS : MAX_WBITS;
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    const std::vector<unsigned char> zeros(256 * 1024, 0);
    QByteArray stream;
    char buffer[16 * 1024];
    for (std::size_t left = size;;) {
        const std::size_t n = std::min(left, zeros.size());
        left -= n;
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = static_cast<uInt>(n);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            stream.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
        if (flush == Z_FINISH) break;
    }
    deflateEnd(&z);
    return stream;
}

}  // namespace nuvlo::testing
