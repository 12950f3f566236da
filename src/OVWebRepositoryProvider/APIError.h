#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "OrvaneEssentials/DomainError.h"

namespace orvane::web {

// The request layer's error for status and response problems.
class APIError : public orvane::essentials::DomainError {
public:
    enum class Kind { httpCode, invalidURL, unexpectedResponse, imageDeserialization, parameterInvalid };
    using Headers = std::map<std::string, std::string>;

    static APIError httpCode(int status, std::string reason, std::optional<Headers> headers);
    static APIError invalidURL() { return APIError(Kind::invalidURL); }
    static APIError unexpectedResponse() { return APIError(Kind::unexpectedResponse); }
    static APIError imageDeserialization() { return APIError(Kind::imageDeserialization); }
    static APIError parameterInvalid() { return APIError(Kind::parameterInvalid); }

    Kind kind() const noexcept { return kind_; }
    // For httpCode: the status, the response body as text and the response's header fields.
    int status() const noexcept { return status_; }
    const std::string& reason() const noexcept { return reason_; }
    const std::optional<Headers>& headers() const noexcept { return headers_; }

    // "Unexpected HTTP code: 404, reason: ..., response headers: [...]", "Invalid URL", ...
    // Secrets in the reason and header values (cookies, tokens) are redacted in this text; the
    // accessors above keep what the server sent.
    const std::string& errorDescription() const noexcept { return description_; }

private:
    explicit APIError(Kind kind) : APIError(kind, 0, {}, std::nullopt) {}
    APIError(Kind kind, int status, std::string reason, std::optional<Headers> headers);

    Kind kind_;
    int status_ = 0;
    std::string reason_;
    std::optional<Headers> headers_;
    std::string description_;
};

// The textual form of a header dictionary: ["name": "value", ...], [:] when empty.
std::string describeHeaders(const APIError::Headers& headers);

// A request that never got a whole HTTP answer: no connection, TLS refused, time-out, deadline,
// cancellation, a body cut short or undecodable, a body beyond its size limit. The text is
// redacted (network texts name the URL).
// `code` is the network layer's error number (QNetworkReply::NetworkError).
class RequestTransportError : public orvane::essentials::DomainError {
public:
    RequestTransportError(int code, const std::string& text);
    int code() const noexcept { return static_cast<int>(DomainError::code()); }
};

// A request header field that cannot be sent as it is: a line break or control character in
// its value, or a name that is not a token. Nothing is sent.
class InvalidHeaderError : public orvane::essentials::DomainError {
public:
    explicit InvalidHeaderError(const std::string& problem)
        : DomainError("OVWebRepositoryProvider.InvalidHeaderError", 0, "Invalid header: " + problem) {}
};

// A value that had to flatten to a JSON object flattened to something else.
class NotDictionaryError : public orvane::essentials::DomainError {
public:
    NotDictionaryError()
        : DomainError("OVWebRepositoryProvider.NotDictionaryError", 0, "The value does not encode as a JSON object.") {}
};

}  // namespace orvane::web
