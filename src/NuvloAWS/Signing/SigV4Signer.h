#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NuvloAWS/Signing/AWSCredentials.h"
#include "NuvloRuntime/Date.h"

namespace nuvlo::aws {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// What Signature Version 4 covers of a request. The path and the query are given decoded; the
// signer encodes them as the canonical request wants, and a client sends the path in exactly
// that encoding (canonicalPath with the same normalisation).
struct SignableRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> query;
    HeaderList headers;  // every header to sign, Host included
    std::string payloadHash;  // hex SHA-256 of the body
};

struct SigningConfiguration {
    std::string region;
    std::string service;
    // S3 signs the path as sent: no removal of dot segments or empty segments.
    bool normalizePath = true;
    // S3 wants the payload hash as the signed header x-amz-content-sha256.
    bool signPayloadHashHeader = false;
};

struct SignedHeaders {
    std::string canonicalRequest;
    std::string stringToSign;
    std::string signature;
    // Headers to add to the request as sent: X-Amz-runtime::Date, X-Amz-Security-Token (with a session
    // token), x-amz-content-sha256 (when configured) and Authorization, in this order.
    HeaderList headers;
};

class SigV4Signer {
public:
    explicit SigV4Signer(SigningConfiguration configuration);

    SignedHeaders sign(const SignableRequest& request, const AWSCredentials& credentials, runtime::Date signingTime) const;

    static std::string canonicalPath(std::string_view path, bool normalize);
    static std::string canonicalQuery(const std::vector<std::pair<std::string, std::string>>& query);
    // "20150830T123600Z"
    static std::string amzDate(runtime::Date time);

private:
    SigningConfiguration configuration_;
};

}  // namespace nuvlo::aws
