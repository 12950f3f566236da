#pragma once

#include <QByteArray>

#include <string>
#include <utility>
#include <vector>

namespace nuvlo::aws {

// One HTTP/1.1 request as the connection writes it. The target is in origin form, already
// encoded ("/bucket/key?x-id=PutObject"); the headers are written in order (Host first is the
// caller's business; signed requests carry it among their signed headers). A body is sent with
// Content-Length.
struct HTTPRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    QByteArray body;
};

// The request line and headers, with Content-Length and Accept-Encoding added when the caller
// did not give them. Throws HTTPTransportError (invalidRequest) for text that would break the
// framing (line breaks or control characters, a method or header name that is not a token).
std::string serializeRequestHead(const HTTPRequest& request);

}  // namespace nuvlo::aws
