#pragma once

#include <qcoro/qcorotask.h>

#include "NuvloAWS/Signing/AWSCredentials.h"

namespace nuvlo::aws {

// Where signing keys come from.
class CredentialsProvider {
public:
    virtual ~CredentialsProvider() = default;
    virtual QCoro::Task<AWSCredentials> credentials() = 0;
    // The service refused the keys as expired: the next call fetches new ones.
    virtual void invalidate() {}
};

// Fixed keys (tools and tests).
class StaticCredentialsProvider final : public CredentialsProvider {
public:
    explicit StaticCredentialsProvider(AWSCredentials credentials) : credentials_(std::move(credentials)) {}
    QCoro::Task<AWSCredentials> credentials() override { co_return credentials_; }

private:
    AWSCredentials credentials_;
};

}  // namespace nuvlo::aws
