/*
 * Turns errors from the web, AWS and store modules into one table and pushes each row through the
 * same path: rethrow it, catch it as the common base, then compare its domain, code, retry flag,
 * text and log line with the expected values. Nothing in the loop knows a concrete error type, so
 * a type that stops deriving from the base fails here. The expected strings are exact, so changing
 * an error's wording means changing its row.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "NuvloAWS/Credentials/CognitoIdentityError.h"
#include "NuvloAWS/HTTP/HTTPTransportError.h"
#include "NuvloAWS/S3/S3Error.h"
#include "NuvloAWS/URLError.h"
#include "NuvloRuntime/Logging.h"
#include "NuvloStore/AIAgentSocket/AIAgentSocketErrors.h"
#include "OVWebRepositoryProvider/APIError.h"
#include "OVWebRepositoryProvider/KeychainHelper.h"
#include "OrvaneEssentials/DomainError.h"

namespace {

using namespace nuvlo::store;

// Every error of the project carries its domain, code and whether a repeat may succeed, keeps
// its own text, and logs in one call.
TEST(ProjectErrors, ShareOneBaseAndLogInOneCall) {
    using orvane::essentials::DomainError;
    struct Row {
        // Holding each error as an exception_ptr lets unrelated concrete types share one array
        // without being sliced to their base.
        std::exception_ptr error;
        std::string domain;
        // Signed, because codes can be negative, as the keychain row with -25291 shows.
        std::int64_t code;
        bool retryable;
        std::string text;
    };
    using nuvlo::aws::HTTPTransportErrorKind;
    // The code does not always hold the HTTP status: APIError gives 0 for both 503 and 404 and
    // shows the status only in its text, while S3Error gives 503 or 403. An empty detail drops its
    // separator in "TLS failed" and "S3 error 403 AccessDenied", but APIError keeps "reason: ,". A
    // 400 can still be retryable, as the TooManyRequestsException row expects.
    const Row rows[] = {
        {std::make_exception_ptr(orvane::web::APIError::httpCode(503, "busy", std::nullopt)),
         "OVWebRepositoryProvider.APIError", 0, true, "Unexpected HTTP code: 503, reason: busy, response headers: [:]"},
        {std::make_exception_ptr(orvane::web::APIError::httpCode(404, "", std::nullopt)),
         "OVWebRepositoryProvider.APIError", 0, false, "Unexpected HTTP code: 404, reason: , response headers: [:]"},
        {std::make_exception_ptr(orvane::web::APIError::invalidURL()), "OVWebRepositoryProvider.APIError", 1, false,
         "Invalid URL"},
        {std::make_exception_ptr(orvane::web::RequestTransportError(4, "Socket operation timed out")),
         "OVWebRepositoryProvider.RequestTransportError", 4, true, "Socket operation timed out"},
        {std::make_exception_ptr(orvane::web::RequestTransportError(6, "SSL handshake failed")),
         "OVWebRepositoryProvider.RequestTransportError", 6, false, "SSL handshake failed"},
        {std::make_exception_ptr(orvane::web::KeychainError(-25291, "Cannot read the secret: no bus")),
         "OVWebRepositoryProvider.KeychainError", -25291, false, "Cannot read the secret: no bus"},
        {std::make_exception_ptr(nuvlo::aws::HTTPTransportError(HTTPTransportErrorKind::timedOut, "no answer")),
         "NuvloAWS.HTTPTransportError", static_cast<std::int64_t>(HTTPTransportErrorKind::timedOut), true,
         "timed out: no answer"},
        {std::make_exception_ptr(nuvlo::aws::HTTPTransportError(HTTPTransportErrorKind::tlsFailed, "")),
         "NuvloAWS.HTTPTransportError", static_cast<std::int64_t>(HTTPTransportErrorKind::tlsFailed), false,
         "TLS failed"},
        {std::make_exception_ptr(nuvlo::aws::S3Error(503, "SlowDown", "Reduce your rate", "r1")), "NuvloAWS.S3Error", 503,
         true, "S3 error 503 SlowDown: Reduce your rate"},
        {std::make_exception_ptr(nuvlo::aws::S3Error(403, "AccessDenied", "", "r2")), "NuvloAWS.S3Error", 403, false,
         "S3 error 403 AccessDenied"},
        {std::make_exception_ptr(nuvlo::aws::CognitoIdentityError(400, "TooManyRequestsException", "slow")),
         "NuvloAWS.CognitoIdentityError", 400, true, "identity service error 400 TooManyRequestsException: slow"},
        {std::make_exception_ptr(nuvlo::aws::URLError(nuvlo::aws::URLError::Code::badURL, "no bucket")),
         "NuvloAWS.URLError", 0, false, "bad URL: no bucket"},
        {std::make_exception_ptr(AIAgentSocketError(AIAgentSocketError::Code::socketReplaced)),
         "NuvloStore.AIAgentSocketError", 1, false, "Socket was replaced by a new connection"},
        {std::make_exception_ptr(SyncConversationInvalidResponseData()), "NuvloStore.SyncConversationInvalidResponseData",
         0, false, "SyncConversationInvalidResponseData"},
        {std::make_exception_ptr(ConversationIDInvalidError()), "NuvloStore.ConversationIDInvalidError", 0, false,
         "ConversationIDInvalidError"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        try {
            // Catching by reference to the base keeps the concrete object, so its own text and
            // values are what gets compared.
            std::rethrow_exception(row.error);
        } catch (const DomainError& error) {
            EXPECT_EQ(error.domain(), row.domain);
            EXPECT_EQ(error.code(), row.code);
            EXPECT_EQ(error.retryable(), row.retryable);
            EXPECT_EQ(error.what(), row.text);
            // For the SlowDown row the line is "ctx: S3 error 503 SlowDown: Reduce your rate
            // [NuvloAWS.S3Error 503, retryable]"; for the invalid URL row it ends in
            // "[OVWebRepositoryProvider.APIError 1]".
            EXPECT_EQ(nuvlo::runtime::errorLogText(error, "ctx"),
                      "ctx: " + row.text + " [" + row.domain + " " + std::to_string(row.code) +
                          (row.retryable ? ", retryable]" : "]"));
        } catch (...) {
            // Records the failure without leaving the loop, so the remaining rows still run, and
            // the trace above tells which row it was.
            ADD_FAILURE() << "not a DomainError";
        }
    }
}

}  // namespace
