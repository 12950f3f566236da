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
    // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return.
    QCoro::Task<AWSCredentials> credentials() override { co_return AWSCredentials(credentials_); }

private:
    AWSCredentials credentials_;
};

}  // namespace nuvlo::aws
