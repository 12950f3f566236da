/*
 * Caps how much a websocket accepts in one message or frame.
 */
#include "Platform/Network/WebSocketLimits.h"

#include <QWebSocket>

#include <algorithm>

namespace nuvlo::platform {

void limitIncomingMessages(QWebSocket& socket, qint64 limit) {
    // Clamped while still signed: -1 becomes 1, where a bare cast would make it enormous.
    const auto bounded = static_cast<quint64>(std::clamp<qint64>(limit, 1, kLargestWebSocketMessageLimit));
    socket.setMaxAllowedIncomingMessageSize(bounded);
    socket.setMaxAllowedIncomingFrameSize(bounded);
}

}  // namespace nuvlo::platform
