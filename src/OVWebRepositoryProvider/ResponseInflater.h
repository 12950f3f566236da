#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace orvane::web {

// Undoes the content coding of a response body as it streams in (gzip, or deflate in its zlib
// wrapper), refusing a broken stream and stopping as soon as the decoded body would pass its
// limit, so a small compressed body cannot expand into gigabytes.
class ResponseInflater {
public:
    enum class Result { ok, broken, tooLarge };

    // For a Content-Encoding of "gzip", "x-gzip" or "deflate"; none for anything else.
    static std::unique_ptr<ResponseInflater> forEncoding(std::string_view contentEncoding);
    ~ResponseInflater();
    ResponseInflater(const ResponseInflater&) = delete;
    ResponseInflater& operator=(const ResponseInflater&) = delete;

    // Appends what `input` decodes to, keeping `output` within `limit` bytes.
    Result feed(std::string_view input, std::string& output, std::size_t limit);
    // Whether the compressed stream ended properly (a body cut short or padded is broken).
    // An empty body (a HEAD answer, 204) has no stream to end.
    bool finished() const { return finished_ || !started_; }

private:
    explicit ResponseInflater(int windowBits);
    struct Stream;
    std::unique_ptr<Stream> stream_;
    bool finished_ = false;
    bool started_ = false;
};

}  // namespace orvane::web
