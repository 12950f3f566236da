#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nuvlo::aws {

// Undoes a response's Content-Encoding (gzip or deflate, through zlib) as its body arrives, with
// a cap on the decoded size so a small compressed body cannot expand without bound.
class ContentDecoder {
public:
    enum class Encoding { identity, gzip, deflate };

    // The encoding a Content-Encoding header names; nullopt for one this client does not accept.
    static std::optional<Encoding> encodingNamed(std::string_view headerValue);

    ContentDecoder(Encoding encoding, std::size_t maxDecodedBytes);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // Appends the decoded form of `input` to `out`. Throws HTTPTransportError (malformedResponse,
    // responseTooLarge).
    void decode(std::string_view input, std::string& out);
    // The body has ended: throws when the compressed stream is incomplete.
    void finish();

private:
    struct Stream;
    void inflateInto(std::string_view input, std::string& out);

    Encoding encoding_;
    std::size_t maxDecodedBytes_;
    std::unique_ptr<Stream> stream_;
    std::string pendingHeader_;  // deflate: the first bytes, until zlib or raw form is known
    bool finished_ = false;
};

}  // namespace nuvlo::aws
