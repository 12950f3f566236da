#include "OVWebRepositoryProvider/TLSConfiguration.h"

#include <QSslCertificate>

#include "Platform/Network/TrustedAuthorities.h"
#include "Platform/Runtime/Logging.h"

namespace nuvlo::web {

QSslConfiguration tlsConfiguration(const QStringList& extraCAFiles) {
    QList<QSslCertificate> extra;
    for (const QString& file : extraCAFiles) {
        const auto certificates = QSslCertificate::fromPath(file, QSsl::Pem);
        if (certificates.isEmpty()) {
            runtime::logger("TLS")->error("No CA certificate could be read from {}", file.toStdString());
        }
        extra += certificates;
    }
    return platform::verifiedTLSConfiguration(extra);
}

const QStringList& configuredExtraCAFiles() { return platform::configuredExtraCAFiles(); }

QSslConfiguration defaultTLSConfiguration() { return platform::verifiedTLSConfiguration(); }

}  // namespace nuvlo::web
