#pragma once

#include <QSslConfiguration>
#include <QStringList>

namespace orvane::web {

// The TLS settings of the request layer: the system's CAs plus those of the files given, peer
// verification always on. A test CA is trusted only this way, never by turning checks off.
QSslConfiguration tlsConfiguration(const QStringList& extraCAFiles);

// The CA files the deployment asks to trust (nuvlo::platform::configuredExtraCAFiles()).
const QStringList& configuredExtraCAFiles();

// The verified configuration every client uses, with the deployment's extra authorities.
QSslConfiguration defaultTLSConfiguration();

}  // namespace orvane::web
