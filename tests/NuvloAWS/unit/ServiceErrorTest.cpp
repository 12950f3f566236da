/*
 * Checks how failed HTTP responses turn into typed S3 and Cognito errors, and which errors the
 * retry policy repeats and after what delay. Responses are built in memory and passed to the
 * `fromResponse` factories, so no network is involved; the XML parser is also called directly, on
 * documents it must refuse or shorten. The retry tests construct their errors by hand, so they
 * don't depend on the parsing tests. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "NuvloAWS/Client/RetryPolicy.h"
#include "NuvloAWS/Credentials/CognitoIdentityError.h"
#include "NuvloAWS/HTTP/HTTPTransportError.h"
#include "NuvloAWS/S3/S3Error.h"
#include "NuvloAWS/S3/S3ErrorDocument.h"
#include "NuvloAWS/URLError.h"

namespace {

using namespace nuvlo::aws;
using namespace std::chrono_literals;

HTTPResponse response(int status, std::string body, std::vector<std::pair<std::string, std::string>> headers = {}) {
    HTTPResponse r;
    r.status = status;
    r.reason = "Reason";
    r.headers = std::move(headers);
    r.body = std::move(body);
    return r;
}

TEST(S3Error, ReadsTheErrorDocument) {
    const auto error = S3Error::fromResponse(response(
        403,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>SignatureDoesNotMatch</Code><Message>calculated &amp; "
        "provided differ</Message><StringToSign>AWS4-HMAC-SHA256...</StringToSign><Resource>/b/k</Resource>"
        "<RequestId>4442587FB7D0A2F9</RequestId></Error>"));
    EXPECT_EQ(error.httpStatus(), 403);
    EXPECT_EQ(error.code(), S3ErrorCode::signatureDoesNotMatch);
    EXPECT_EQ(error.codeText(), "SignatureDoesNotMatch");
    // The entity `&amp;` in the body must arrive decoded as a plain ampersand.
    EXPECT_EQ(error.serviceMessage(), "calculated & provided differ");
    EXPECT_EQ(error.resource(), "/b/k");
    EXPECT_EQ(error.requestID(), "4442587FB7D0A2F9");
}

TEST(S3Error, FallsBackToTheStatusForOtherBodies) {
    // Empty, HTML, truncated XML and JSON bodies must all yield an error object rather than throw.
    // With no usable document, the request ID has to come from the header.
    for (const std::string body : {"", "<html>Bad gateway</html>", "<Error><Code>Unclosed", "{\"json\":true}"}) {
        const auto error = S3Error::fromResponse(response(502, body, {{"x-amz-request-id", "R9"}}));
        EXPECT_EQ(error.httpStatus(), 502);
        EXPECT_EQ(error.code(), S3ErrorCode::other) << body;
        EXPECT_EQ(error.requestID(), "R9");
    }
    // A well-formed document with an unlisted code keeps its text, so callers can still report it.
    EXPECT_EQ(S3Error::fromResponse(response(400, "<Error><Code>NewCode</Code></Error>")).codeText(), "NewCode");
}

TEST(S3ErrorDocument, RefusesDocumentTypesAndCapsFields) {
    // Entity `b` stands for six copies of `a`, 60 characters from a short reference. The whole
    // document must be refused, not just the code left empty.
    const std::string entities =
        "<?xml version=\"1.0\"?><!DOCTYPE Error [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
        "<Error><Code>&b;</Code></Error>";
    EXPECT_EQ(S3ErrorDocument::parse(entities), std::nullopt);
    EXPECT_EQ(S3ErrorDocument::parse("<Other><Code>X</Code></Other>"), std::nullopt);
    // An oversized field is cut to 4096 characters while the document itself is still accepted.
    const auto big = S3ErrorDocument::parse("<Error><Message>" + std::string(100000, 'm') + "</Message></Error>");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->message.size(), 4096u);
}

TEST(CognitoIdentityError, TakesTheTypeFromHeaderOrBody) {
    // The header value carries a suffix after the colon, which must not end up in the type.
    const auto fromHeader = CognitoIdentityError::fromResponse(
        response(400, R"({"message":"Identity 'x' not found."})",
                 {{"x-amzn-ErrorType", "ResourceNotFoundException:http://internal.example/"}}));
    EXPECT_EQ(fromHeader.type(), "ResourceNotFoundException");
    EXPECT_EQ(fromHeader.serviceMessage(), "Identity 'x' not found.");
    // Here the type has a namespace, and only the part after `#` is kept. The message key is
    // capitalised this time, so both spellings must be read.
    const auto fromBody = CognitoIdentityError::fromResponse(
        response(400, R"({"__type":"com.amazonaws.cognito.identity#NotAuthorizedException","Message":"no"})"));
    EXPECT_EQ(fromBody.type(), "NotAuthorizedException");
    EXPECT_EQ(fromBody.serviceMessage(), "no");
    const auto notJSON = CognitoIdentityError::fromResponse(response(503, "<html>"));
    EXPECT_EQ(notJSON.httpStatus(), 503);
    EXPECT_EQ(notJSON.type(), "");
}

TEST(RetryPolicy, BacksOffExponentiallyWithJitterUpToTheCap) {
    RetryPolicy policy;
    // A fixed jitter makes the delays exact. At 1.0 the fourth retry waits 1000 * 2^3 = 8000 ms,
    // while the tenth would reach 512000 ms and stops at the 20000 ms cap.
    policy.jitter = [] { return 1.0; };
    EXPECT_EQ(policy.delayBeforeRetry(1), 1000ms);
    EXPECT_EQ(policy.delayBeforeRetry(2), 2000ms);
    EXPECT_EQ(policy.delayBeforeRetry(4), 8000ms);
    EXPECT_EQ(policy.delayBeforeRetry(10), 20000ms);
    // The third retry's full delay of 4000 ms times 0.25 gives 1000 ms.
    policy.jitter = [] { return 0.25; };
    EXPECT_EQ(policy.delayBeforeRetry(3), 1000ms);
    // Calling an empty `std::function` throws, so the policy must manage without one. The result
    // is then not predictable, and only its range is checked over many draws.
    policy.jitter = {};
    for (int i = 0; i < 100; ++i) {
        const auto delay = policy.delayBeforeRetry(1);
        EXPECT_GE(delay, 0ms);
        EXPECT_LE(delay, 1000ms);
    }
    EXPECT_EQ(policy.maxRetries, 4);
}

TEST(RetryPolicy, RetriesTransientFailuresOnly) {
    // Status alone doesn't decide: `ExpiredToken` and `TooManyRequestsException` are repeated
    // although both come with 400, while a 504 without any code is repeated for its status.
    const std::vector<std::pair<std::exception_ptr, bool>> cases{
        {std::make_exception_ptr(HTTPTransportError(HTTPTransportErrorKind::connectionClosed, "")), true},
        {std::make_exception_ptr(HTTPTransportError(HTTPTransportErrorKind::timedOut, "")), true},
        {std::make_exception_ptr(HTTPTransportError(HTTPTransportErrorKind::connectFailed, "")), true},
        {std::make_exception_ptr(HTTPTransportError(HTTPTransportErrorKind::tlsFailed, "")), false},
        {std::make_exception_ptr(HTTPTransportError(HTTPTransportErrorKind::malformedResponse, "")), false},
        {std::make_exception_ptr(HTTPTransportError(HTTPTransportErrorKind::shutDown, "")), false},
        {std::make_exception_ptr(S3Error(503, "SlowDown", "", "")), true},
        {std::make_exception_ptr(S3Error(500, "InternalError", "", "")), true},
        {std::make_exception_ptr(S3Error(504, "", "", "")), true},
        {std::make_exception_ptr(S3Error(400, "ExpiredToken", "", "")), true},
        {std::make_exception_ptr(S3Error(403, "SignatureDoesNotMatch", "", "")), false},
        {std::make_exception_ptr(S3Error(403, "AccessDenied", "", "")), false},
        {std::make_exception_ptr(CognitoIdentityError(400, "TooManyRequestsException", "")), true},
        {std::make_exception_ptr(CognitoIdentityError(400, "NotAuthorizedException", "")), false},
        {std::make_exception_ptr(URLError(URLError::Code::badURL, "")), false},
        {std::make_exception_ptr(std::runtime_error("other")), false},
    };
    for (const auto& [error, retryable] : cases) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            // The rethrow serves only to get `what()` for the failure message; the policy receives
            // the pointer itself.
            EXPECT_EQ(RetryPolicy::isRetryable(error), retryable) << e.what();
        }
    }
}

}  // namespace
