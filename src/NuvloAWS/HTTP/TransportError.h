#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace nuvlo::aws {

// Why an HTTP exchange failed below the level of HTTP statuses.
enum class TransportErrorKind {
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

std::string_view toString(TransportErrorKind kind) noexcept;

class TransportError : public std::runtime_error {
public:
    TransportError(TransportErrorKind kind, const std::string& detail, bool responseStarted = false);

    TransportErrorKind kind() const noexcept { return kind_; }
    // Whether any byte of a response had arrived: a request that failed before that may be
    // repeated on a fresh connection without the server having answered it.
    bool responseStarted() const noexcept { return responseStarted_; }

private:
    TransportErrorKind kind_;
    bool responseStarted_;
};

}  // namespace nuvlo::aws
