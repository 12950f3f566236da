#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "NuvloAWS/Client/RetryPolicy.h"
#include "NuvloAWS/Credentials/CredentialsProvider.h"
#include "NuvloAWS/HTTP/HTTPClient.h"

namespace nuvlo::aws {

// What the service clients share: the credentials, the retry policy and the HTTP client with its
// kept-alive connections.
class AWSClient {
public:
    AWSClient(std::shared_ptr<HTTPClient> http, std::shared_ptr<CredentialsProvider> credentials, RetryPolicy retryPolicy);

    HTTPClient& http() const noexcept { return *http_; }
    CredentialsProvider& credentials() const noexcept { return *credentials_; }
    const RetryPolicy& retryPolicy() const noexcept { return retryPolicy_; }
    runtime::Clock& clock() const noexcept { return http_->clock(); }

    // Closes the kept-alive connections; calls under way, and calls of uploads that started
    // before, still complete. Throws HTTPTransportError (shutDown) when the client was already shut
    // down.
    QCoro::Task<void> shutdown();

private:
    std::shared_ptr<HTTPClient> http_;
    std::shared_ptr<CredentialsProvider> credentials_;
    RetryPolicy retryPolicy_;
};

}  // namespace nuvlo::aws
