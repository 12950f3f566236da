/*
 * Builds TLS configurations that check a server against the system's certificate authorities plus
 * any extra ones. Both lists live in function-local statics, built at first use and shared from
 * then on. The extra list goes from environment variable to file path to certificates; the system
 * list is read by a background thread and handed over through a future. verifiedTLSConfiguration()
 * blocks on that future and joins the two lists.
 */
#include "Platform/Network/TrustedAuthorities.h"

#include <QFuture>
#include <QPromise>
#include <QSslSocket>

#include <cstdlib>
#include <thread>

#include "NuvloDeployment.h"
#include "NuvloRuntime/Logging.h"

namespace nuvlo::platform {

bool honoursExtraCAFile(std::string_view deploymentKind) { return deploymentKind == "local" || deploymentKind == "test"; }

const QStringList& configuredExtraCAFiles() {
    static const QStringList files = [] {
        QStringList list;
        if (!honoursExtraCAFile(deployment::deploymentKind)) {
            // Even an empty value is reported here, while an honouring build treats an empty value
            // as unset.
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

// Reading the system's store takes long enough to matter per connection (a tenth of a second and
// more): it is read once, on a thread of its own, by the first caller or ahead of it. The thread
// is joined as the program ends.
struct SystemAuthoritiesReading {
    // The order of the members matters: the future is taken from the promise, and the thread,
    // which uses the promise through `this`, starts only once both exist. That captured pointer is
    // also why the object must not be copied.
    QPromise<QList<QSslCertificate>> promise;
    QFuture<QList<QSslCertificate>> future = promise.future();
    std::thread thread;

    SystemAuthoritiesReading() {
        promise.start();
        thread = std::thread([this] {
            promise.addResult(QSslConfiguration::systemCaCertificates());
            promise.finish();
        });
    }
    // Destroying a std::thread that is still joinable would terminate the program.
    ~SystemAuthoritiesReading() { thread.join(); }
    SystemAuthoritiesReading(const SystemAuthoritiesReading&) = delete;
    SystemAuthoritiesReading& operator=(const SystemAuthoritiesReading&) = delete;
};

SystemAuthoritiesReading& systemAuthorities() {
    static SystemAuthoritiesReading reading;
    return reading;
}

}  // namespace

void startReadingSystemAuthorities() { (void)systemAuthorities(); }

// The untyped future shares the state of the typed one, so it finishes with it but carries no
// list.
QFuture<void> systemAuthoritiesRead() { return QFuture<void>(systemAuthorities().future); }

QSslConfiguration verifiedTLSConfiguration(const QList<QSslCertificate>& extra) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // setCaCertificates() replaces the whole list, so the system's authorities have to be passed
    // along with the extra ones.
    configuration.setCaCertificates(systemAuthorities().future.result() + extra);
    return configuration;
}

QSslConfiguration verifiedTLSConfiguration() { return verifiedTLSConfiguration(configuredExtraAuthorities()); }

}  // namespace nuvlo::platform
