#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <string>

#include "NuvloAWS/Client/RetryPolicy.h"
#include "NuvloAWS/HTTP/Endpoint.h"
#include "NuvloAWS/Signing/AWSCredentials.h"

namespace nuvlo::aws {

class HTTPClient;

// The two calls of the identity service that unauthenticated identities need, in its JSON 1.1
// protocol (POST / with X-Amz-Target, unsigned). Errors: CognitoIdentityError for error
// statuses, HTTPTransportError, and the coding layer's DecodingError for a malformed answer.
class CognitoIdentityClient {
public:
    CognitoIdentityClient(std::shared_ptr<HTTPClient> http, Endpoint endpoint, RetryPolicy retryPolicy);

    // A new identity of the pool (no logins: unauthenticated).
    QCoro::Task<std::string> getID(std::string identityPoolID);
    QCoro::Task<AWSCredentials> getCredentialsForIdentity(std::string identityID);

private:
    QCoro::Task<std::string> call(std::string operation, std::string body);

    std::shared_ptr<HTTPClient> http_;
    Endpoint endpoint_;
    RetryPolicy retryPolicy_;
};

}  // namespace nuvlo::aws
