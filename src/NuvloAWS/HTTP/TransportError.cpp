/*
 * Turns a transport failure kind and an optional detail into a runtime_error message, keeping the
 * kind and the response-started flag beside it.
 */
#include "NuvloAWS/HTTP/TransportError.h"

namespace nuvlo::aws {

std::string_view toString(TransportErrorKind kind) noexcept {
    switch (kind) {
        case TransportErrorKind::invalidRequest: return "invalid request";
        case TransportErrorKind::hostNotFound: return "host not found";
        case TransportErrorKind::connectFailed: return "connection failed";
        case TransportErrorKind::proxyFailed: return "proxy failed";
        case TransportErrorKind::tlsFailed: return "TLS failed";
        case TransportErrorKind::timedOut: return "timed out";
        case TransportErrorKind::connectionClosed: return "connection closed";
        case TransportErrorKind::malformedResponse: return "malformed response";
        case TransportErrorKind::responseTooLarge: return "response too large";
        case TransportErrorKind::shutDown: return "client shut down";
    }
    // No default case stands above, so a compiler can warn when a new enumerator lacks its text.
    return "unknown";
}

// An empty detail leaves out the colon: timedOut alone reads "timed out", with the detail "read"
// it reads "timed out: read".
TransportError::TransportError(TransportErrorKind kind, const std::string& detail, bool responseStarted)
    : std::runtime_error(std::string(toString(kind)) + (detail.empty() ? "" : ": " + detail)),
      kind_(kind),
      responseStarted_(responseStarted) {}

}  // namespace nuvlo::aws
