/*
 * Gathers extra certificate authorities and turns them into a verifying TLS configuration.
 * fromEnvironment() only sets a flag; the deployment's authorities are fetched in
 * extraAuthorities(), on each call, and placed before those added by hand.
 */
#include "NuvloAWS/HTTP/TLSTrust.h"

#include "Platform/Network/TrustedAuthorities.h"

namespace nuvlo::aws {

TLSTrust TLSTrust::systemOnly() { return TLSTrust{}; }

TLSTrust TLSTrust::fromEnvironment() {
    TLSTrust trust;
    trust.deploymentAuthorities_ = true;
    return trust;
}

TLSTrust& TLSTrust::addAuthorities(const QList<QSslCertificate>& certificates) {
    extra_.append(certificates);
    return *this;
}

QList<QSslCertificate> TLSTrust::extraAuthorities() const {
    return deploymentAuthorities_ ? platform::configuredExtraAuthorities() + extra_ : extra_;
}

QSslConfiguration TLSTrust::configuration() const { return platform::verifiedTLSConfiguration(extraAuthorities()); }

}  // namespace nuvlo::aws
