#include "OVWebRepositoryProvider/TLSConfiguration.h"

#include <QSslCertificate>
#include <QSslSocket>

#include <cstdlib>

#include "Platform/Runtime/Logging.h"

namespace nuvlo::web {

QSslConfiguration tlsConfiguration(const QStringList& extraCAFiles) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    for (const QString& file : extraCAFiles) {
        const auto certificates = QSslCertificate::fromPath(file, QSsl::Pem);
        if (certificates.isEmpty()) {
            runtime::logger("TLS")->error("No CA certificate could be read from {}", file.toStdString());
            continue;
        }
        configuration.addCaCertificates(certificates);
    }
    return configuration;
}

const QStringList& configuredExtraCAFiles() {
    static const QStringList files = [] {
        QStringList list;
        if (const char* path = std::getenv("NUVLO_EXTRA_CA_FILE"); path != nullptr && *path != '\0') {
            list << QString::fromLocal8Bit(path);
        }
        return list;
    }();
    return files;
}

QSslConfiguration defaultTLSConfiguration() { return tlsConfiguration(configuredExtraCAFiles()); }

}  // namespace nuvlo::web
