#pragma once

#include <QFuture>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>

#include <string_view>

namespace nuvlo::platform {

// The certificate-authority files a deployment asks to trust besides the system's:
// NUVLO_EXTRA_CA_FILE (one PEM path), read once per process. This is how the local service's
// test CA is trusted; every TLS client of the program takes its extra authorities from here.
// Only builds whose deployment kind honours extra authorities read the variable; in a live
// build an environment variable cannot make the program trust another authority.
const QStringList& configuredExtraCAFiles();

// Whether builds of this deployment kind ("local", "test", "live") honour NUVLO_EXTRA_CA_FILE.
bool honoursExtraCAFile(std::string_view deploymentKind);

// The PEM certificates of the files; a file without any is logged and adds nothing.
QList<QSslCertificate> authoritiesFromFiles(const QStringList& files);

// authoritiesFromFiles(configuredExtraCAFiles()), read once.
const QList<QSslCertificate>& configuredExtraAuthorities();

// Starts reading the system's authorities on a thread of their own, so that the first
// verifiedTLSConfiguration() finds them read instead of reading them itself (parsing the
// system's store takes a tenth of a second and more). Called once the application object exists;
// calling it again, or never, changes nothing but when the store is read.
void startReadingSystemAuthorities();

// Finished once the system's authorities are read (starting the reading when nobody has): a
// coroutine on the main thread awaits it before verifiedTLSConfiguration(), so that it does not
// wait there with the event loop stopped.
QFuture<void> systemAuthoritiesRead();

// A TLS configuration with peer verification on, TLS 1.2 or later, trusting the system's
// authorities plus `extra`. Nothing in the program turns verification off. Waits for the system's
// authorities when another thread is still reading them.
QSslConfiguration verifiedTLSConfiguration(const QList<QSslCertificate>& extra);

// verifiedTLSConfiguration(configuredExtraAuthorities()).
QSslConfiguration verifiedTLSConfiguration();

}  // namespace nuvlo::platform
