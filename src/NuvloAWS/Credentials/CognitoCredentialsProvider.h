#pragma once

#include <memory>
#include <optional>
#include <string>

#include "NuvloAWS/Credentials/CredentialsProvider.h"
#include "NuvloRuntime/Clock.h"

namespace nuvlo::aws {

class CognitoIdentityClient;

// Temporary keys of an unauthenticated identity of an identity pool. The identity is created on
// first use and kept; the keys are kept until `refreshMargin` before they expire (by the clock's
// date) and then fetched again. Concurrent callers share one fetch.
class CognitoCredentialsProvider final : public CredentialsProvider {
public:
    CognitoCredentialsProvider(std::shared_ptr<CognitoIdentityClient> identity, std::string identityPoolID,
                               runtime::Clock& clock, runtime::Duration refreshMargin = std::chrono::minutes(5));
    ~CognitoCredentialsProvider() override;

    QCoro::Task<AWSCredentials> credentials() override;
    void invalidate() override;

private:
    struct PendingFetch;
    QCoro::Task<AWSCredentials> fetch();
    bool isFresh(const AWSCredentials& credentials) const;

    std::shared_ptr<CognitoIdentityClient> identity_;
    std::string identityPoolID_;
    runtime::Clock& clock_;
    runtime::Duration refreshMargin_;
    std::optional<std::string> identityID_;
    std::optional<AWSCredentials> cached_;
    std::shared_ptr<PendingFetch> pending_;
};

}  // namespace nuvlo::aws
