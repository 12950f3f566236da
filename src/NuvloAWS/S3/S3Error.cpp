/*
 * Turns an error response to a storage request into an exception that carries the status, the code
 * as both enumerator and text, and whether a repeat may succeed. fromResponse reads the body
 * through S3ErrorDocument and hands the parts to the constructor, which looks the code up in a
 * fixed table and builds the message text. When the body is no error document, the status and its
 * reason phrase stand in.
 */
#include "NuvloAWS/S3/S3Error.h"

#include <array>
#include <utility>

#include "NuvloAWS/S3/S3ErrorDocument.h"

namespace nuvlo::aws {

namespace {

// The text is what the service sends and may differ from the enumerator: keyTooLong is matched by
// KeyTooLongError. The match is exact, case included.
constexpr std::array kCodes{
    std::pair{S3ErrorCode::accessDenied, std::string_view("AccessDenied")},
    std::pair{S3ErrorCode::badDigest, std::string_view("BadDigest")},
    std::pair{S3ErrorCode::entityTooLarge, std::string_view("EntityTooLarge")},
    std::pair{S3ErrorCode::expiredToken, std::string_view("ExpiredToken")},
    std::pair{S3ErrorCode::internalError, std::string_view("InternalError")},
    std::pair{S3ErrorCode::invalidAccessKeyID, std::string_view("InvalidAccessKeyId")},
    std::pair{S3ErrorCode::invalidBucketName, std::string_view("InvalidBucketName")},
    std::pair{S3ErrorCode::invalidRequest, std::string_view("InvalidRequest")},
    std::pair{S3ErrorCode::invalidToken, std::string_view("InvalidToken")},
    std::pair{S3ErrorCode::keyTooLong, std::string_view("KeyTooLongError")},
    std::pair{S3ErrorCode::noSuchBucket, std::string_view("NoSuchBucket")},
    std::pair{S3ErrorCode::requestTimeout, std::string_view("RequestTimeout")},
    std::pair{S3ErrorCode::requestTimeTooSkewed, std::string_view("RequestTimeTooSkewed")},
    std::pair{S3ErrorCode::serviceUnavailable, std::string_view("ServiceUnavailable")},
    std::pair{S3ErrorCode::signatureDoesNotMatch, std::string_view("SignatureDoesNotMatch")},
    std::pair{S3ErrorCode::slowDown, std::string_view("SlowDown")},
    std::pair{S3ErrorCode::contentSHA256Mismatch, std::string_view("XAmzContentSHA256Mismatch")},
};

// Status 404, code NoSuchBucket and message "gone" give "S3 error 404 NoSuchBucket: gone"; an
// empty part is left out together with its separator.
std::string describe(int status, const std::string& code, const std::string& message) {
    std::string text = "S3 error " + std::to_string(status);
    if (!code.empty()) text += " " + code;
    if (!message.empty()) text += ": " + message;
    return text;
}

}  // namespace

S3ErrorCode s3ErrorCodeNamed(std::string_view code) noexcept {
    for (const auto& [value, text] : kCodes) {
        if (text == code) return value;
    }
    return S3ErrorCode::other;
}

namespace {

// Whether a repeat may succeed; the retry policy of the client repeats exactly these.
bool repeatMaySucceed(int httpStatus, S3ErrorCode code) {
    // The code is asked before the status because it can say more: ExpiredToken is repeatable
    // whatever status came with it.
    switch (code) {
        case S3ErrorCode::internalError:
        case S3ErrorCode::serviceUnavailable:
        case S3ErrorCode::slowDown:
        case S3ErrorCode::requestTimeout:
        case S3ErrorCode::expiredToken:
            return true;
        default:
            return isTransientStatus(httpStatus);
    }
}

}  // namespace

// The base and then the members are initialised in declaration order, so describe and both lookups
// read the code before it is moved away; codeText_ must stay declared after code_.
S3Error::S3Error(int httpStatus, std::string code, std::string message, std::string requestID, std::string resource)
    : DomainError("NuvloAWS.S3Error", httpStatus, describe(httpStatus, code, message),
                  repeatMaySucceed(httpStatus, s3ErrorCodeNamed(code))),
      httpStatus_(httpStatus),
      code_(s3ErrorCodeNamed(code)),
      codeText_(std::move(code)),
      message_(std::move(message)),
      requestID_(std::move(requestID)),
      resource_(std::move(resource)) {}

S3Error S3Error::fromResponse(const HTTPResponse& response) {
    std::string requestID(response.header("x-amz-request-id").value_or(""));
    if (auto document = S3ErrorDocument::parse(response.body)) {
        // The ID in the body wins over the header's, which stays when the body has none.
        if (!document->requestID.empty()) requestID = document->requestID;
        return S3Error(response.status, std::move(document->code), std::move(document->message), std::move(requestID),
                       std::move(document->resource));
    }
    // The empty code maps to other, so the status alone decides here whether a repeat may succeed.
    return S3Error(response.status, {}, response.reason, std::move(requestID));
}

}  // namespace nuvlo::aws
