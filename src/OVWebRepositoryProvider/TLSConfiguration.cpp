#include "OVWebRepositoryProvider/TLSConfiguration.h"

#include <QSslCertificate>

#include "Platform/Network/TrustedAuthorities.h"
#include "NuvloRuntime/Logging.h"

namespace orvane::web {

QSslConfiguration tlsConfiguration(const QStringList& extraCAFiles) {
    QList<QSslCertificate> extra;
    for (const QString& file : extraCAFiles) {
        const auto certificates = QSslCertificate::fromPath(file, QSsl::Pem);
        if (certificates.isEmpty()) {
            nuvlo::runtime::logger("TLS")->error("No CA certificate could be read from {}", file.toStdString());
        }
        extra += certificates;
    }
    return nuvlo::platform::verifiedTLSConfiguration(extra);
}

const QStringList& configuredExtraCAFiles() { return nuvlo::platform::configuredExtraCAFiles(); }

QSslConfiguration defaultTLSConfiguration() { return nuvlo::platform::verifiedTLSConfiguration(); }

}  // namespace orvane::web
