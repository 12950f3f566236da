#pragma once

#include <QWebSocket>
#include <QtGlobal>

namespace nuvlo::platform {

// The signal a QWebSocket raises on a transport error. Qt 6.5 renamed it errorOccurred and
// deprecated error(), which Qt 6.4 still has alone; every connection takes it from here.
inline auto webSocketErrorSignal() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return &QWebSocket::errorOccurred;
#else
    return QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error);
#endif
}

}  // namespace nuvlo::platform
