#pragma once

#include <QtGlobal>

class QWebSocket;

namespace nuvlo::platform {

// How large one incoming websocket message may be. Qt assembles a whole message in memory
// before handing it over, so without a bound a server decides how much memory the program
// takes; a socket past its limit is closed (close code 1009, "too much data").

// Until an Engine.IO server announces its maxPayload, and when it announces none (the Engine.IO
// default).
inline constexpr qint64 kDefaultWebSocketMessageLimit = 1'000'000;
// The largest limit a server may announce; beyond it the announcement is not believed.
inline constexpr qint64 kLargestWebSocketMessageLimit = 16 * 1024 * 1024;
// The workspace websocket: change events and room status, never files.
inline constexpr qint64 kWorkspaceSocketMessageLimit = 4 * 1024 * 1024;

// Applies `limit` (clamped to 1 .. kLargestWebSocketMessageLimit) to both the message and the
// frame size of the socket. Call before open() and again whenever the limit changes.
void limitIncomingMessages(QWebSocket& socket, qint64 limit);

}  // namespace nuvlo::platform
