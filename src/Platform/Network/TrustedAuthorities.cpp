#include "Platform/Network/TrustedAuthorities.h"

#include <QSslSocket>

#include <cstdlib>
#include <future>

#include "NuvloDeployment.h"
#include "NuvloRuntime/Logging.h"

namespace nuvlo::platform {

bool honoursExtraCAFile(std::string_view deploymentKind) { return deploymentKind == "local" || deploymentKind == "test"; }

const QStringList& configuredExtraCAFiles() {
    static const QStringList files = [] {
        QStringList list;
        if (!honoursExtraCAFile(deployment::deploymentKind)) {
            if (std::getenv("NUVLO_EXTRA_CA_FILE") != nullptr) {
                runtime::logger("TLS")->error("NUVLO_EXTRA_CA_FILE is ignored: this build trusts the system's authorities only");
            }
            return list;
        }
        if (const char* path = std::getenv("NUVLO_EXTRA_CA_FILE"); path != nullptr && *path != '\0') {
            list << QString::fromLocal8Bit(path);
        }
        return list;
    }();
    return files;
}

QList<QSslCertificate> authoritiesFromFiles(const QStringList& files) {
    QList<QSslCertificate> certificates;
    for (const QString& file : files) {
        const auto read = QSslCertificate::fromPath(file, QSsl::Pem);
        if (read.isEmpty()) {
            runtime::logger("TLS")->error("No CA certificate could be read from {}", file.toStdString());
        }
        certificates += read;
    }
    return certificates;
}

const QList<QSslCertificate>& configuredExtraAuthorities() {
    static const QList<QSslCertificate> authorities = authoritiesFromFiles(configuredExtraCAFiles());
    return authorities;
}

namespace {

// Reading the system's store takes long enough to matter per connection; it is read once, by the
// first caller or ahead of it on a thread of its own.
const std::shared_future<QList<QSslCertificate>>& systemAuthorities() {
    static const std::shared_future<QList<QSslCertificate>> read =
        std::async(std::launch::async, [] { return QSslConfiguration::systemCaCertificates(); }).share();
    return read;
}

}  // namespace

void startReadingSystemAuthorities() { (void)systemAuthorities(); }

QSslConfiguration verifiedTLSConfiguration(const QList<QSslCertificate>& extra) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setCaCertificates(systemAuthorities().get() + extra);
    return configuration;
}

QSslConfiguration verifiedTLSConfiguration() { return verifiedTLSConfiguration(configuredExtraAuthorities()); }

}  // namespace nuvlo::platform
