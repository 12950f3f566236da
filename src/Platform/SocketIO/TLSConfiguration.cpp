#include "Platform/SocketIO/TLSConfiguration.h"

#include <QSslCertificate>

#include <cstdlib>

namespace nuvlo::socketio {

namespace {

QList<QSslCertificate> extraAuthorities() {
    const char* path = std::getenv("NUVLO_EXTRA_CA_FILE");
    if (path == nullptr || *path == '\0') return {};
    return QSslCertificate::fromPath(QString::fromLocal8Bit(path), QSsl::Pem);
}

}  // namespace

QSslConfiguration tlsConfiguration() {
    static const QList<QSslCertificate> extra = extraAuthorities();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    if (!extra.isEmpty()) configuration.addCaCertificates(extra);
    return configuration;
}

}  // namespace nuvlo::socketio
