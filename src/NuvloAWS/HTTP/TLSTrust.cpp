#include "NuvloAWS/HTTP/TLSTrust.h"

#include <cstdlib>

#include "NuvloAWS/AWSLogging.h"

namespace nuvlo::aws {

TLSTrust TLSTrust::systemOnly() { return TLSTrust{}; }

TLSTrust TLSTrust::fromEnvironment() {
    TLSTrust trust;
    const char* path = std::getenv("NUVLO_EXTRA_CA_FILE");
    if (path == nullptr || *path == '\0') return trust;
    const auto certificates = QSslCertificate::fromPath(QString::fromLocal8Bit(path), QSsl::Pem);
    if (certificates.isEmpty()) {
        awsLogger().error("No certificate authority could be read from NUVLO_EXTRA_CA_FILE ({})", path);
        return trust;
    }
    trust.addAuthorities(certificates);
    return trust;
}

TLSTrust& TLSTrust::addAuthorities(const QList<QSslCertificate>& certificates) {
    extra_.append(certificates);
    return *this;
}

QSslConfiguration TLSTrust::configuration() const {
    // Reading the system's store takes long enough to matter per client; it is read once.
    static const QList<QSslCertificate> systemAuthorities = QSslConfiguration::systemCaCertificates();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setCaCertificates(systemAuthorities + extra_);
    return configuration;
}

}  // namespace nuvlo::aws
