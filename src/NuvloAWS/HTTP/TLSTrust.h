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
    // The system's authorities plus those the deployment adds (platform::configuredExtraAuthorities()),
    // read when the first configuration is made: reading a certificate loads the TLS backend, which
    // a client made at start does not need until its first connection.
    static TLSTrust fromEnvironment();

    TLSTrust& addAuthorities(const QList<QSslCertificate>& certificates);
    // The authorities trusted besides the system's (reads the deployment's, as configuration() does).
    QList<QSslCertificate> extraAuthorities() const;

    // A configuration for one connection: TLS 1.2 or later, peer verified against these authorities.
    QSslConfiguration configuration() const;

private:
    bool deploymentAuthorities_ = false;
    QList<QSslCertificate> extra_;
};

}  // namespace nuvlo::aws
