#pragma once

#include <QByteArray>
#include <qcoro/qcorotask.h>

#include <memory>
#include <string>

#include "NuvloAWS/HTTP/Endpoint.h"
#include "NuvloAWS/Signing/SigV4Signer.h"

namespace nuvlo::aws {

class AWSClient;

struct PutObjectRequest {
    std::string bucket;
    std::string key;
    QByteArray body;
    std::string contentType;
};

struct PutObjectResult {
    std::string eTag;
};

// The S3 calls the client makes, path-style ("/bucket/key") against one endpoint, signed with
// SigV4 and repeated under the client's retry policy.
class S3Client {
public:
    S3Client(std::shared_ptr<AWSClient> client, std::string region, Endpoint endpoint);

    // PUT /{Bucket}/{Key+}?x-id=PutObject. Throws S3Error for an error status, HTTPTransportError,
    // and the credential provider's errors.
    QCoro::Task<PutObjectResult> putObject(PutObjectRequest request);

    const std::shared_ptr<AWSClient>& client() const noexcept { return client_; }

private:
    std::shared_ptr<AWSClient> client_;
    Endpoint endpoint_;
    SigV4Signer signer_;
};

}  // namespace nuvlo::aws
