#pragma once

#include <string>
#include <string_view>

#include "OrvaneEssentials/DomainError.h"

namespace nuvlo::aws {

// Why an HTTP exchange failed below the level of HTTP statuses.
enum class HTTPTransportErrorKind {
    invalidRequest,     // the request could not be written (bad header text, bad endpoint)
    hostNotFound,
    connectFailed,      // refused, unreachable, or reset while connecting
    proxyFailed,        // the proxy refused or broke the tunnel
    tlsFailed,          // handshake failed or the peer's certificate was not trusted
    timedOut,           // no progress within the time-out
    connectionClosed,   // the peer closed or reset the connection before the response was complete
    malformedResponse,  // the response was not valid HTTP/1.1 or its body could not be decoded
    responseTooLarge,
    shutDown,           // the client was shut down
};

std::string_view toString(HTTPTransportErrorKind kind) noexcept;

// An exchange of the storage client's own HTTP connection that failed below HTTP. Retryable: the
// host was not found, the connection failed, was closed early or timed out.
class HTTPTransportError : public orvane::essentials::DomainError {
public:
    HTTPTransportError(HTTPTransportErrorKind kind, const std::string& detail, bool responseStarted = false);

    HTTPTransportErrorKind kind() const noexcept { return kind_; }
    // Whether any byte of a response had arrived: a request that failed before that may be
    // repeated on a fresh connection without the server having answered it.
    bool responseStarted() const noexcept { return responseStarted_; }

private:
    HTTPTransportErrorKind kind_;
    bool responseStarted_;
};

}  // namespace nuvlo::aws
