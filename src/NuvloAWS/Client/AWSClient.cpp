/*
 * Holds what the service clients share and closes the HTTP client at most once.
 */
#include "NuvloAWS/Client/AWSClient.h"

#include "NuvloAWS/HTTP/HTTPTransportError.h"

namespace nuvlo::aws {

AWSClient::AWSClient(std::shared_ptr<HTTPClient> http, std::shared_ptr<CredentialsProvider> credentials,
                     RetryPolicy retryPolicy)
    : http_(std::move(http)), credentials_(std::move(credentials)), retryPolicy_(std::move(retryPolicy)) {}

QCoro::Task<void> AWSClient::shutdown() {
    // Asked before closing, so a second call fails with a typed error instead of closing again.
    if (http_->isShutDown()) throw HTTPTransportError(HTTPTransportErrorKind::shutDown, "the client is already shut down");
    http_->shutdown();
    co_return;
}

}  // namespace nuvlo::aws
