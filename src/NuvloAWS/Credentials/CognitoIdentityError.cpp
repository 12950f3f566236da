/*
 * Turns an error answer of the identity service into a typed exception. fromResponse() collects
 * the type and message, and the constructor composes the error text and settles whether a repeat
 * may succeed. RetryPolicy uses that verdict, while CognitoCredentialsProvider compares type() to
 * notice a lost identity.
 */
#include "NuvloAWS/Credentials/CognitoIdentityError.h"

#include <optional>

#include "NuvloCore/Coding/JSONCoding.h"

namespace nuvlo::aws {

namespace {

// Every field is optional, so a JSON body with only some of them still decodes.
struct ErrorBody {
    std::optional<std::string> type;
    std::optional<std::string> message;
    std::optional<std::string> capitalisedMessage;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{optional("__type", &ErrorBody::type), optional("message", &ErrorBody::message),
                          optional("Message", &ErrorBody::capitalisedMessage)};
    }
};

// "aws.namespace#NotAuthorizedException" and "NotAuthorizedException:http://..." both name
// NotAuthorizedException.
std::string shapeName(std::string_view text) {
    // The colon is cut first, so a '#' in the address after it cannot be taken for the namespace
    // mark: "a#B:x#y" becomes "a#B", then "B".
    if (const auto colon = text.find(':'); colon != std::string_view::npos) text = text.substr(0, colon);
    if (const auto hash = text.rfind('#'); hash != std::string_view::npos) text = text.substr(hash + 1);
    return std::string(text);
}

}  // namespace

// A TooManyRequestsException is retryable whatever its status. The base class is built before the
// strings are moved into the members, so it still reads them whole.
CognitoIdentityError::CognitoIdentityError(int httpStatus, std::string type, std::string message)
    : DomainError("NuvloAWS.CognitoIdentityError", httpStatus,
                  "identity service error " + std::to_string(httpStatus) + (type.empty() ? "" : " " + type) +
                      (message.empty() ? "" : ": " + message),
                  isTransientStatus(httpStatus) || type == "TooManyRequestsException" ||
                      type == "ThrottlingException" || type == "InternalErrorException"),
      httpStatus_(httpStatus),
      type_(std::move(type)),
      message_(std::move(message)) {}

CognitoIdentityError CognitoIdentityError::fromResponse(const HTTPResponse& response) {
    ErrorBody body;
    try {
        body = core::coding::decodeJSON<ErrorBody>(response.body);
    } catch (const std::exception&) {
        // Not a JSON error body (a proxy's page, say): the status speaks alone.
    }
    std::string type;
    if (const auto header = response.header("x-amzn-ErrorType")) type = shapeName(*header);
    // The header wins; "__type" counts only when the header gave no name.
    if (type.empty() && body.type) type = shapeName(*body.type);
    std::string message = body.message.value_or(body.capitalisedMessage.value_or(""));
    // Bounds the error text: a message of 5000 bytes keeps its first 1024.
    if (message.size() > 1024) message.resize(1024);
    return CognitoIdentityError(response.status, std::move(type), std::move(message));
}

}  // namespace nuvlo::aws
