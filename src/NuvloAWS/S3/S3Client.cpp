/*
 * Stores an object with a signed PUT. The path, target and payload hash are worked out once, then
 * withRetries() runs an attempt that fetches credentials, signs, sends and turns an error status
 * into an S3Error.
 */
#include "NuvloAWS/S3/S3Client.h"

#include "NuvloAWS/Client/AWSClient.h"
#include "NuvloAWS/S3/S3Error.h"
#include "NuvloAWS/Signing/Crypto.h"

namespace nuvlo::aws {

S3Client::S3Client(std::shared_ptr<AWSClient> client, std::string region, Endpoint endpoint)
    : client_(std::move(client)),
      endpoint_(std::move(endpoint)),
      signer_(SigningConfiguration{std::move(region), "s3", /*normalizePath*/ false, /*signPayloadHashHeader*/ true}) {}

QCoro::Task<PutObjectResult> S3Client::putObject(PutObjectRequest request) {
    // Keeps the client alive in the coroutine frame across suspensions.
    const auto client = client_;
    const std::string path = "/" + request.bucket + "/" + request.key;
    // The path goes out exactly as it is signed.
    const std::string target = SigV4Signer::canonicalPath(path, false) + "?x-id=PutObject";
    const std::string payloadHash =
        sha256Hex(std::string_view(request.body.constData(), static_cast<std::size_t>(request.body.size())));

    // Captures the frame's locals by reference, so attempt must stay a named local that lives
    // until withRetries() has finished.
    const auto attempt = [&](runtime::Clock::TimePoint deadline) -> QCoro::Task<PutObjectResult> {
        const AWSCredentials credentials = co_await client->credentials().credentials();
        SignableRequest signable{"PUT", path, {{"x-id", "PutObject"}}, {}, payloadHash};
        signable.headers.emplace_back("Host", endpoint_.hostHeader());
        signable.headers.emplace_back("Content-Length", std::to_string(request.body.size()));
        if (!request.contentType.empty()) signable.headers.emplace_back("Content-Type", request.contentType);
        // Signed anew in each attempt, because the date and the credentials may have changed since
        // the last one.
        auto signature = signer_.sign(signable, credentials, client->clock().currentDate());

        HTTPRequest http{"PUT", target, std::move(signable.headers), request.body};
        // The signature's headers join those already signed; changing a signed header after this
        // point would break the signature.
        for (auto& header : signature.headers) http.headers.push_back(std::move(header));
        const HTTPResponse response = co_await client->http().send(endpoint_, std::move(http), deadline);
        if (response.isSuccess()) co_return PutObjectResult{std::string(response.header("ETag").value_or(""))};

        auto error = S3Error::fromResponse(response);
        // Drops the expired keys before the throw, so that a further attempt does not reuse them.
        if (error.code() == S3ErrorCode::expiredToken) client->credentials().invalidate();
        throw error;
    };
    co_return co_await withRetries(client->retryPolicy(), client->clock(), attempt);
}

}  // namespace nuvlo::aws
