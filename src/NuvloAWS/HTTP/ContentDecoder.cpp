/*
 * Decodes a response body piece by piece into the caller's string: identity bytes are copied, gzip
 * and deflate go through one zlib state that lives across calls. decode() takes the pieces in
 * order and, for deflate, holds bytes back until two are there to tell the zlib form from the raw
 * one; inflateInto() then does the work. finish() belongs after the last piece and decides whether
 * the stream was whole. The size cap is compared with the full length of the caller's string, so
 * each call has to pass the same one.
 */
#include "NuvloAWS/HTTP/ContentDecoder.h"

#include <zlib.h>

#include <algorithm>

#include "NuvloAWS/HTTP/HTTPTransportError.h"

namespace nuvlo::aws {

struct ContentDecoder::Stream {
    // Zeroed because inflateInit2 reads the allocator fields and the input pointer; null
    // allocators make zlib use its own.
    z_stream z{};
    bool initialized = false;
    bool ended = false;
    bool receivedInput = false;

    void start(int windowBits) {
        if (inflateInit2(&z, windowBits) != Z_OK) throw HTTPTransportError(HTTPTransportErrorKind::malformedResponse, "zlib init failed");
        initialized = true;
    }
    ~Stream() {
        if (initialized) inflateEnd(&z);
    }
};

namespace {

std::string trimmedLowercase(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    std::string out(text);
    // Only A to Z change, whatever the locale: 'G' (71) becomes 'g' (103).
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

[[noreturn]] void failMalformed(const std::string& detail) {
    throw HTTPTransportError(HTTPTransportErrorKind::malformedResponse, detail, true);
}

}  // namespace

std::optional<ContentDecoder::Encoding> ContentDecoder::encodingNamed(std::string_view headerValue) {
    const auto name = trimmedLowercase(headerValue);
    // The whole value is compared, so an empty one means identity while a list such as "gzip,
    // gzip" matches nothing and gives nullopt.
    if (name.empty() || name == "identity") return Encoding::identity;
    if (name == "gzip" || name == "x-gzip") return Encoding::gzip;
    if (name == "deflate") return Encoding::deflate;
    return std::nullopt;
}

ContentDecoder::ContentDecoder(Encoding encoding, std::size_t maxDecodedBytes)
    : encoding_(encoding), maxDecodedBytes_(maxDecodedBytes), stream_(std::make_unique<Stream>()) {
    // gzip framing is known up front; deflate is sent zlib-wrapped by the standard but raw by
    // some servers, so the first two bytes decide.
    if (encoding_ == Encoding::gzip) stream_->start(16 + MAX_WBITS);
}

ContentDecoder::~ContentDecoder() = default;

void ContentDecoder::decode(std::string_view input, std::string& out) {
    if (input.empty()) return;
    if (encoding_ == Encoding::identity) {
        // Tested before the append, so out is unchanged on a throw. With a cap of 10 and 8 bytes
        // in out, 2 more pass and 3 throw.
        if (out.size() + input.size() > maxDecodedBytes_) {
            throw HTTPTransportError(HTTPTransportErrorKind::responseTooLarge, "body exceeds the limit", true);
        }
        out.append(input);
        return;
    }
    stream_->receivedInput = true;
    if (encoding_ == Encoding::deflate && !stream_->initialized) {
        pendingHeader_.append(input);
        if (pendingHeader_.size() < 2) return;
        const auto cmf = static_cast<unsigned char>(pendingHeader_[0]);
        const auto flg = static_cast<unsigned char>(pendingHeader_[1]);
        // A zlib header has method 8, a window code up to 7 and a 16-bit value divisible by 31.
        // For 0x78 0x9C, 0x789C is 30876, which is 31 * 996, so the body counts as wrapped. A
        // negative window size tells zlib to expect raw data.
        const bool zlibWrapped = (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
        stream_->start(zlibWrapped ? MAX_WBITS : -MAX_WBITS);
        // The bytes move to a local that outlives the inflate call, since zlib keeps a pointer
        // into them. The member is cleared because finish() takes anything left there as a
        // truncated body.
        const std::string buffered = std::move(pendingHeader_);
        pendingHeader_.clear();
        inflateInto(buffered, out);
        return;
    }
    inflateInto(input, out);
}

void ContentDecoder::inflateInto(std::string_view input, std::string& out) {
    auto& z = stream_->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(input.size());
    char buffer[32 * 1024];
    while (z.avail_in > 0) {
        if (stream_->ended) {
            // gzip allows several members one after the other; deflate ends once.
            if (encoding_ != Encoding::gzip) failMalformed("data after the end of the compressed body");
            // The reset keeps the window setting and the unread input, so inflating goes on at the
            // first byte of the next member. It waits for further input, which leaves ended true
            // for finish() when no member follows.
            if (inflateReset(&z) != Z_OK) failMalformed("zlib reset failed");
            stream_->ended = false;
        }
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = sizeof buffer - z.avail_out;
        // One call yields at most 32 KiB, so that is the most that is decoded past the cap before
        // the throw.
        if (out.size() + produced > maxDecodedBytes_) {
            throw HTTPTransportError(HTTPTransportErrorKind::responseTooLarge, "decoded body exceeds the limit", true);
        }
        out.append(buffer, produced);
        if (rc == Z_STREAM_END) {
            stream_->ended = true;
        } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && produced > 0)) {
            // Also reached when the stream asks for a preset dictionary, as none is ever supplied.
            failMalformed(std::string("compressed body is invalid") + (z.msg ? std::string(": ") + z.msg : ""));
        }
    }
    // Output that did not fit the buffer while the input ran out.
    while (!stream_->ended) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = sizeof buffer - z.avail_out;
        if (out.size() + produced > maxDecodedBytes_) {
            throw HTTPTransportError(HTTPTransportErrorKind::responseTooLarge, "decoded body exceeds the limit", true);
        }
        out.append(buffer, produced);
        if (rc == Z_STREAM_END) stream_->ended = true;
        else if (rc == Z_BUF_ERROR || produced == 0) break;
        else if (rc != Z_OK) failMalformed(std::string("compressed body is invalid") + (z.msg ? std::string(": ") + z.msg : ""));
    }
}

void ContentDecoder::finish() {
    if (finished_ || encoding_ == Encoding::identity) return;
    finished_ = true;
    if (!stream_->receivedInput) return;  // an empty body stays empty
    // Bytes are still pending when a deflate body was a single byte long; ended is false when the
    // input stopped before the end of the stream.
    if (!pendingHeader_.empty() || !stream_->ended) failMalformed("compressed body is truncated");
}

}  // namespace nuvlo::aws
