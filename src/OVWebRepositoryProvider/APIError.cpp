#include "OVWebRepositoryProvider/APIError.h"

#include <QNetworkReply>

#include "NuvloRuntime/Redaction.h"

namespace orvane::web {

namespace {
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}
}  // namespace

std::string describeHeaders(const APIError::Headers& headers) {
    if (headers.empty()) return "[:]";
    std::string out = "[";
    bool first = true;
    for (const auto& [name, value] : headers) {
        if (!first) out += ", ";
        first = false;
        out += quoted(name) + ": " + quoted(value);
    }
    return out + "]";
}

namespace {

std::string describe(APIError::Kind kind, int status, const std::string& reason,
                     const std::optional<APIError::Headers>& headers) {
    switch (kind) {
        case APIError::Kind::httpCode: {
            // The text travels further than the log (into other errors, onto the screen): it
            // carries no cookie, token or credential of the answer.
            APIError::Headers shown;
            for (const auto& [name, value] : headers.value_or(APIError::Headers{})) {
                shown.emplace(name, nuvlo::runtime::redactHeader(name, value));
            }
            return nuvlo::runtime::redactText("Unexpected HTTP code: " + std::to_string(status) +
                                              ", reason: " + reason + ", response headers: " + describeHeaders(shown));
        }
        case APIError::Kind::invalidURL: return "Invalid URL";
        case APIError::Kind::unexpectedResponse: return "Unexpected response from the server";
        case APIError::Kind::imageDeserialization: return "Cannot deserialize image from Data";
        case APIError::Kind::parameterInvalid: return "Parameter invalid";
    }
    return {};
}

// Statuses that say "not now" rather than "not this request".
bool isPassingStatus(int status) {
    return status == 408 || status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

// Failures of the network rather than of the request.
bool isPassingNetworkFailure(int code) {
    switch (code) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TimeoutError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyTimeoutError:
            return true;
        default:
            return false;
    }
}

}  // namespace

APIError::APIError(Kind kind, int status, std::string reason, std::optional<Headers> headers)
    : DomainError("OVWebRepositoryProvider.APIError", static_cast<std::int64_t>(kind),
                  describe(kind, status, reason, headers), kind == Kind::httpCode && isPassingStatus(status)),
      kind_(kind),
      status_(status),
      reason_(std::move(reason)),
      headers_(std::move(headers)),
      description_(what()) {}

APIError APIError::httpCode(int status, std::string reason, std::optional<Headers> headers) {
    return APIError(Kind::httpCode, status, std::move(reason), std::move(headers));
}

RequestTransportError::RequestTransportError(int code, const std::string& text)
    : DomainError("OVWebRepositoryProvider.RequestTransportError", code, text, isPassingNetworkFailure(code)) {}

}  // namespace orvane::web
