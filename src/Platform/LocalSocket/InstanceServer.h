#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include <sys/types.h>

#include "Platform/LocalSocket/InstanceMessage.h"

class QLocalServer;
class QLocalSocket;

namespace nuvlo::runtime {
class Clock;
}

namespace nuvlo::platform {

// The running instance's end of the single-instance socket. Each connection may send one
// message frame; it is heard only from a process of `trustedUser` (checked on the connection
// itself), only when it fits the size cap and decodes, and only within `readLimit`. Refused
// messages are logged without their content and answered with "not accepted". Main thread.
class InstanceServer {
public:
    using Handler = std::function<void(InstanceMessage)>;

    // Listens at `socketPath`. A socket file left there by an instance that ended is replaced, so
    // the caller must know that no instance listens on it (SingleInstance holds the lock for
    // that). Throws SingleInstanceError (listenFailed).
    InstanceServer(const QString& socketPath, uid_t trustedUser, runtime::Clock& clock,
                   std::chrono::milliseconds readLimit = std::chrono::seconds(5));
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Receives each accepted message, on a later turn of the event loop than its arrival (so the
    // handler may destroy the server).
    void setHandler(Handler handler);

    const QString& socketPath() const noexcept { return socketPath_; }

private:
    struct Connection;

    void accept();
    void read(QLocalSocket* socket);
    void finish(QLocalSocket* socket, bool accepted, const char* reason);

    QString socketPath_;
    uid_t trustedUser_;
    runtime::Clock& clock_;
    std::chrono::milliseconds readLimit_;
    std::unique_ptr<QLocalServer> server_;
    std::map<QLocalSocket*, std::unique_ptr<Connection>> connections_;
    std::shared_ptr<Handler> handler_;
};

}  // namespace nuvlo::platform
