#include "OVWebRepositoryProvider/ResponseInflater.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace orvane::web {

struct ResponseInflater::Stream {
    z_stream z{};
    bool initialised = false;
};

std::unique_ptr<ResponseInflater> ResponseInflater::forEncoding(std::string_view contentEncoding) {
    std::string coding;
    for (const char c : contentEncoding) {
        if (c != ' ' && c != '\t') coding += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (coding == "gzip" || coding == "x-gzip") return std::unique_ptr<ResponseInflater>(new ResponseInflater(15 + 16));
    if (coding == "deflate") return std::unique_ptr<ResponseInflater>(new ResponseInflater(15));
    return nullptr;
}

ResponseInflater::ResponseInflater(int windowBits) : stream_(std::make_unique<Stream>()) {
    stream_->initialised = inflateInit2(&stream_->z, windowBits) == Z_OK;
}

ResponseInflater::~ResponseInflater() {
    if (stream_->initialised) inflateEnd(&stream_->z);
}

ResponseInflater::Result ResponseInflater::feed(std::string_view input, std::string& output, std::size_t limit) {
    if (!stream_->initialised) return Result::broken;
    if (input.empty()) return Result::ok;
    started_ = true;
    if (finished_) return Result::broken;  // bytes after the end of the stream
    auto& z = stream_->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(input.size());
    char buffer[16 * 1024];
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        const int status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return Result::broken;
        const std::size_t produced = sizeof buffer - z.avail_out;
        if (output.size() + produced > limit) return Result::tooLarge;
        output.append(buffer, produced);
        if (status == Z_STREAM_END) {
            finished_ = true;
            break;
        }
    } while (z.avail_out == 0 || z.avail_in > 0);
    if (finished_ && z.avail_in > 0) return Result::broken;
    return Result::ok;
}

}  // namespace orvane::web
