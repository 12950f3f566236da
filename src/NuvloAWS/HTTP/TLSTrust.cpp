#include "NuvloAWS/HTTP/TLSTrust.h"

#include "Platform/Network/TrustedAuthorities.h"

namespace nuvlo::aws {

TLSTrust TLSTrust::systemOnly() { return TLSTrust{}; }

TLSTrust TLSTrust::fromEnvironment() {
    TLSTrust trust;
    trust.addAuthorities(platform::configuredExtraAuthorities());
    return trust;
}

TLSTrust& TLSTrust::addAuthorities(const QList<QSslCertificate>& certificates) {
    extra_.append(certificates);
    return *this;
}

QSslConfiguration TLSTrust::configuration() const { return platform::verifiedTLSConfiguration(extra_); }

}  // namespace nuvlo::aws
