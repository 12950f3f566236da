#pragma once

#include <string>
#include <string_view>

#include "NuvloAWS/HTTP/HTTPResponse.h"
#include "OrvaneEssentials/DomainError.h"

namespace nuvlo::aws {

// The error codes of S3 this client tells apart; any other code is `other`, with its text kept.
enum class S3ErrorCode {
    accessDenied,
    badDigest,
    entityTooLarge,
    expiredToken,
    internalError,
    invalidAccessKeyID,
    invalidBucketName,
    invalidRequest,
    invalidToken,
    keyTooLong,
    noSuchBucket,
    requestTimeout,
    requestTimeTooSkewed,
    serviceUnavailable,
    signatureDoesNotMatch,
    slowDown,
    contentSHA256Mismatch,
    other,
};

S3ErrorCode s3ErrorCodeNamed(std::string_view code) noexcept;

// A storage request answered with an error status. Retryable: a passing server fault, throttling,
// a request time-out, or expired credentials (which the client drops before it repeats).
class S3Error : public orvane::essentials::DomainError {
public:
    S3Error(int httpStatus, std::string code, std::string message, std::string requestID, std::string resource = {});

    // From an error response: the XML body when it is an S3 error document, else the status alone.
    static S3Error fromResponse(const HTTPResponse& response);

    int httpStatus() const noexcept { return httpStatus_; }
    S3ErrorCode code() const noexcept { return code_; }
    const std::string& codeText() const noexcept { return codeText_; }
    const std::string& serviceMessage() const noexcept { return message_; }
    const std::string& requestID() const noexcept { return requestID_; }
    const std::string& resource() const noexcept { return resource_; }

private:
    int httpStatus_;
    S3ErrorCode code_;
    std::string codeText_;
    std::string message_;
    std::string requestID_;
    std::string resource_;
};

}  // namespace nuvlo::aws
