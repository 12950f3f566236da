/*
 * Passes each TLS question on to nuvlo::platform; extra CA files are first turned into
 * authorities, then given to the function that makes the configuration.
 */
#include "OVWebRepositoryProvider/TLSConfiguration.h"

#include "Platform/Network/TrustedAuthorities.h"

namespace orvane::web {

QSslConfiguration tlsConfiguration(const QStringList& extraCAFiles) {
    return nuvlo::platform::verifiedTLSConfiguration(nuvlo::platform::authoritiesFromFiles(extraCAFiles));
}

const QStringList& configuredExtraCAFiles() { return nuvlo::platform::configuredExtraCAFiles(); }

QSslConfiguration defaultTLSConfiguration() { return nuvlo::platform::verifiedTLSConfiguration(); }

}  // namespace orvane::web
