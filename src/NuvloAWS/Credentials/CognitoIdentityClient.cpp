/*
 * Performs two identity service operations as JSON over HTTP POST. Each public method encodes an
 * input struct, passes the text to call() and decodes the answer into an output struct, with
 * codingFields() tying members to their JSON names. call() builds the request once, sends it
 * through withRetries() and turns error statuses into CognitoIdentityError, which the retry policy
 * can judge.
 */
#include "NuvloAWS/Credentials/CognitoIdentityClient.h"

#include <optional>

#include "NuvloAWS/Credentials/CognitoIdentityError.h"
#include "NuvloAWS/HTTP/HTTPClient.h"
#include "NuvloCore/Coding/JSONCoding.h"

namespace nuvlo::aws {

namespace {

// Encodes to an object with the single key "IdentityPoolId".
struct GetIdInput {
    std::string identityPoolID;
    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("IdentityPoolId", &GetIdInput::identityPoolID)};
    }
};

struct GetIdOutput {
    std::string identityID;
    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("IdentityId", &GetIdOutput::identityID)};
    }
};

struct GetCredentialsForIdentityInput {
    std::string identityID;
    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("IdentityId", &GetCredentialsForIdentityInput::identityID)};
    }
};

// All four fields are required, so an answer that lacks one, even just the session token, fails to
// decode instead of yielding partial keys.
struct CredentialsData {
    std::string accessKeyID;
    std::string secretKey;
    std::string sessionToken;
    runtime::Date expiration;
    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("AccessKeyId", &CredentialsData::accessKeyID),
                          required("SecretKey", &CredentialsData::secretKey),
                          required("SessionToken", &CredentialsData::sessionToken),
                          required("Expiration", &CredentialsData::expiration)};
    }
};

struct GetCredentialsForIdentityOutput {
    // Nothing here reads this, so it is optional and an answer without it still decodes.
    std::optional<std::string> identityID;
    CredentialsData credentials;
    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{optional("IdentityId", &GetCredentialsForIdentityOutput::identityID),
                          required("Credentials", &GetCredentialsForIdentityOutput::credentials)};
    }
};

}  // namespace

CognitoIdentityClient::CognitoIdentityClient(std::shared_ptr<HTTPClient> http, Endpoint endpoint, RetryPolicy retryPolicy)
    : http_(std::move(http)), endpoint_(std::move(endpoint)), retryPolicy_(std::move(retryPolicy)) {}

// Takes its strings by value, so the coroutine owns them while it is suspended.
QCoro::Task<std::string> CognitoIdentityClient::call(std::string operation, std::string body) {
    HTTPRequest request;
    request.method = "POST";
    request.target = "/";
    // For the operation "GetId" the last header reads "AWSCognitoIdentityService.GetId"; it alone
    // selects the operation, since the path is the same for both.
    request.headers = {{"Host", endpoint_.hostHeader()},
                       {"Content-Type", "application/x-amz-json-1.1"},
                       {"X-Amz-Target", "AWSCognitoIdentityService." + operation}};
    request.body = QByteArray::fromStdString(body);
    // The request is captured by value, so every attempt sends the same one. A lambda coroutine
    // reads its captures from the lambda object, which must therefore outlive the task;
    // withRetries() keeps its own copy until the last attempt ends.
    const auto attempt = [this, request](runtime::Clock::TimePoint deadline) -> QCoro::Task<std::string> {
        const HTTPResponse response = co_await http_->send(endpoint_, request, deadline);
        // Thrown inside the attempt so that withRetries() sees it and can repeat the call.
        if (!response.isSuccess()) throw CognitoIdentityError::fromResponse(response);
        co_return response.body;
    };
    co_return co_await withRetries(retryPolicy_, http_->clock(), attempt);
}

QCoro::Task<std::string> CognitoIdentityClient::getID(std::string identityPoolID) {
    const std::string input = core::coding::encodeJSON(GetIdInput{std::move(identityPoolID)});
    const auto body = co_await call("GetId", input);
    // Decoding happens after the retries are over, so a malformed answer is reported at once and
    // not requested again.
    co_return core::coding::decodeJSON<GetIdOutput>(body).identityID;
}

QCoro::Task<AWSCredentials> CognitoIdentityClient::getCredentialsForIdentity(std::string identityID) {
    const std::string input = core::coding::encodeJSON(GetCredentialsForIdentityInput{std::move(identityID)});
    const auto body = co_await call("GetCredentialsForIdentity", input);
    // Not const, so that the key strings can be moved out of it below.
    auto output = core::coding::decodeJSON<GetCredentialsForIdentityOutput>(body);
    co_return AWSCredentials{std::move(output.credentials.accessKeyID), std::move(output.credentials.secretKey),
                             std::move(output.credentials.sessionToken), output.credentials.expiration};
}

}  // namespace nuvlo::aws
