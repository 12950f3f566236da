#pragma once

#include <QSslConfiguration>

namespace nuvlo::socketio {

// The TLS settings of every socket connection: the system's trust store with peer verification
// on, plus the certificate authorities of the file named by NUVLO_EXTRA_CA_FILE when it is set
// (how the local test service's CA is trusted; verification is never turned off instead).
QSslConfiguration tlsConfiguration();

}  // namespace nuvlo::socketio
