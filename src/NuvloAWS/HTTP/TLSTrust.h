#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace nuvlo::aws {

// The certificate authorities that the client's TLS connections trust: the system's, plus those
// a deployment adds explicitly (the local service's test CA). Peer verification is always on;
// nothing here can switch it off.
class TLSTrust {
public:
    // The system's authorities only.
    static TLSTrust systemOnly();
    // The system's authorities plus those the deployment adds (platform::configuredExtraAuthorities()).
    static TLSTrust fromEnvironment();

    TLSTrust& addAuthorities(const QList<QSslCertificate>& certificates);
    const QList<QSslCertificate>& extraAuthorities() const { return extra_; }

    // A configuration for one connection: TLS 1.2 or later, peer verified against these authorities.
    QSslConfiguration configuration() const;

private:
    QList<QSslCertificate> extra_;
};

}  // namespace nuvlo::aws
