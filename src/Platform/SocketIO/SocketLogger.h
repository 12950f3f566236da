#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace nuvlo::platform::socketio {

// Where the Socket.IO client writes its log lines; the owner of a connection supplies it. The
// client names itself in `type` ("SocketManager", "SocketEngine", "SocketClient"). Messages are
// built only when the logger wants them, so a silent logger costs nothing. The client never
// passes the connection URL or its query (which carries credentials) into a message.
class SocketLogger {
public:
    using MessageBuilder = std::function<std::string()>;

    virtual ~SocketLogger() = default;

    virtual bool log() const = 0;
    virtual void setLog(bool log) = 0;
    virtual void logMessage(const MessageBuilder& message, std::string_view type) = 0;
    virtual void logErrorMessage(const MessageBuilder& message, std::string_view type) = 0;
};

}  // namespace nuvlo::platform::socketio
