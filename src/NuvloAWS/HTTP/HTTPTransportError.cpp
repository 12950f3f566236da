/*
 * Builds the transport error from its kind: the kind supplies the message prefix, the numeric code
 * and the retry flag handed to DomainError.
 */
#include "NuvloAWS/HTTP/HTTPTransportError.h"

namespace nuvlo::aws {

std::string_view toString(HTTPTransportErrorKind kind) noexcept {
    switch (kind) {
        case HTTPTransportErrorKind::invalidRequest: return "invalid request";
        case HTTPTransportErrorKind::hostNotFound: return "host not found";
        case HTTPTransportErrorKind::connectFailed: return "connection failed";
        case HTTPTransportErrorKind::proxyFailed: return "proxy failed";
        case HTTPTransportErrorKind::tlsFailed: return "TLS failed";
        case HTTPTransportErrorKind::timedOut: return "timed out";
        case HTTPTransportErrorKind::connectionClosed: return "connection closed";
        case HTTPTransportErrorKind::malformedResponse: return "malformed response";
        case HTTPTransportErrorKind::responseTooLarge: return "response too large";
        case HTTPTransportErrorKind::shutDown: return "client shut down";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "unknown";
}

namespace {

// A kind added to the enum counts as not retryable until it is listed here.
bool isRetryable(HTTPTransportErrorKind kind) {
    switch (kind) {
        case HTTPTransportErrorKind::hostNotFound:
        case HTTPTransportErrorKind::connectFailed:
        case HTTPTransportErrorKind::timedOut:
        case HTTPTransportErrorKind::connectionClosed:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The code is the enumerator's position, so reordering the enum changes it. For example,
// connectionClosed with "no response" gives code 6, the text "connection closed: no response" and
// a retryable error.
HTTPTransportError::HTTPTransportError(HTTPTransportErrorKind kind, const std::string& detail, bool responseStarted)
    : DomainError("NuvloAWS.HTTPTransportError", static_cast<std::int64_t>(kind),
                  std::string(toString(kind)) + (detail.empty() ? "" : ": " + detail), isRetryable(kind)),
      kind_(kind),
      responseStarted_(responseStarted) {}

}  // namespace nuvlo::aws
