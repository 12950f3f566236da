#include "OVWebRepositoryProvider/APIError.h"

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

APIError::APIError(Kind kind) : kind_(kind) {
    switch (kind) {
        case Kind::httpCode: break;
        case Kind::invalidURL: description_ = "Invalid URL"; break;
        case Kind::unexpectedResponse: description_ = "Unexpected response from the server"; break;
        case Kind::imageDeserialization: description_ = "Cannot deserialize image from Data"; break;
        case Kind::parameterInvalid: description_ = "Parameter invalid"; break;
    }
}

APIError APIError::httpCode(int status, std::string reason, std::optional<Headers> headers) {
    APIError error(Kind::httpCode);
    error.status_ = status;
    error.reason_ = std::move(reason);
    error.headers_ = std::move(headers);
    error.description_ = "Unexpected HTTP code: " + std::to_string(status) + ", reason: " + error.reason_ +
                         ", response headers: " + describeHeaders(error.headers_.value_or(Headers{}));
    return error;
}

}  // namespace orvane::web
