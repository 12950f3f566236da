#pragma once

#include <QSslConfiguration>
#include <QStringList>

namespace nuvlo::web {

// The TLS settings of every connection the client makes: the system's CAs plus those of the
// files given, peer verification always on. A test CA is trusted only this way, never by
// turning checks off.
QSslConfiguration tlsConfiguration(const QStringList& extraCAFiles);

// The CA files the deployment asks to trust besides the system's: NUVLO_EXTRA_CA_FILE (one
// path), read once per process. Every TLS client of the program takes its CAs from here.
const QStringList& configuredExtraCAFiles();

// tlsConfiguration(configuredExtraCAFiles()).
QSslConfiguration defaultTLSConfiguration();

}  // namespace nuvlo::web
