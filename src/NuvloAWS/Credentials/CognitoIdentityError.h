#pragma once

#include <string>

#include "NuvloAWS/HTTP/HTTPResponse.h"
#include "OrvaneEssentials/DomainError.h"

namespace nuvlo::aws {

// The identity service answered with an error status ("NotAuthorizedException",
// "ResourceNotFoundException", "TooManyRequestsException", ...). Retryable: a passing server fault
// or throttling.
class CognitoIdentityError : public orvane::essentials::DomainError {
public:
    CognitoIdentityError(int httpStatus, std::string type, std::string message);

    // From an error response: the type from the x-amzn-ErrorType header or the body's "__type",
    // the text from the body's "message".
    static CognitoIdentityError fromResponse(const HTTPResponse& response);

    int httpStatus() const noexcept { return httpStatus_; }
    const std::string& type() const noexcept { return type_; }
    const std::string& serviceMessage() const noexcept { return message_; }

private:
    int httpStatus_;
    std::string type_;
    std::string message_;
};

}  // namespace nuvlo::aws
