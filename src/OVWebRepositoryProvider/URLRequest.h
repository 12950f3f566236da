#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "OVWebRepositoryProvider/APICall.h"

namespace orvane::web {

// A request ready to send: what the request layer builds from an APICall.
struct URLRequest {
    std::string method;  // empty: none
    std::string url;     // absolute and fully percent-encoded; empty: none
    HeaderFields headers;
    std::optional<std::string> body;
    // The longest wait without any byte moving.
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
    // The longest the whole exchange may take, however steadily bytes keep arriving.
    std::chrono::milliseconds deadline{std::chrono::minutes(3)};
    // The largest answer body accepted (after decompression); a larger one ends the request
    // with a RequestTransportError. JSON answers are small; a download sets its own bound.
    std::size_t maxResponseBytes = kDefaultMaxResponseBytes;
    static constexpr std::size_t kDefaultMaxResponseBytes = 8 * 1024 * 1024;
    bool carriesCredentials = false;

    // The log form of a request.
    struct Description {
        std::string method;   // "Unknown" without a method
        std::string href;     // "Unknown" without a URL
        HeaderFields headers;
        std::string body;     // "Never" without a body; "serialize error" when it is not UTF-8
    };

    Description description() const;
};

// The request's log text: its Description as pretty-printed JSON with sorted keys ("body",
// "headers", "href", "method"), with secrets redacted: sensitive header values, tokens in the
// URL, and the whole body of a request that carries credentials. Never fails; empty when the
// text cannot be made.
std::string logDescription(const URLRequest& request);

}  // namespace orvane::web
