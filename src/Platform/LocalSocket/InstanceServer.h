#pragma once

#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include <sys/types.h>

#include "NuvloRuntime/DumpRateLimiter.h"
#include "NuvloRuntime/TimerHandle.h"
#include "Platform/LocalSocket/InstanceMessage.h"

class QLocalSocket;
class QObject;
class QSocketNotifier;

namespace nuvlo::runtime {
class Clock;
}

namespace nuvlo::platform {

// The running instance's end of the single-instance socket. Each connection may send one
// message frame; it is heard only from a process of `trustedUser` (checked on the connection
// itself), only when it fits the size cap and decodes, and only within `readLimit`. Refused
// messages are logged without their content and answered with "not accepted". Main thread.
//
// Later starts of the program and sign-in callbacks arrive here, so a local process must not be
// able to shut it, and a start that is merely slow (the machine is busy) must still be heard:
//   - a connection that has sent nothing for `idleLimit` is closed; once it has sent a byte it
//     has the rest of `readLimit` for its message;
//   - at most kMaxClients connections are open at once. A new one closes the silent one that has
//     waited longest (its start, if honest, connects again); when every open one is sending its
//     message, new ones wait in the listen queue until one is done;
//   - a failed accept (out of file descriptors, say) only pauses accepting for a moment; the
//     socket keeps listening.
// Refusals a local process causes are logged a few at a time, then once a minute with a count.
class InstanceServer {
public:
    using Handler = std::function<void(InstanceMessage)>;

    static constexpr std::size_t kMaxClients = 8;
    static constexpr std::chrono::milliseconds kAcceptRetryDelay{std::chrono::milliseconds(500)};

    // Listens at `socketPath`. A socket file left there by an instance that ended is replaced, so
    // the caller must know that no instance listens on it (SingleInstance holds the lock for
    // that). Throws SingleInstanceError (listenFailed).
    InstanceServer(const QString& socketPath, uid_t trustedUser, runtime::Clock& clock,
                   std::chrono::milliseconds readLimit = std::chrono::seconds(5),
                   std::chrono::milliseconds idleLimit = std::chrono::seconds(1));
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Receives each accepted message, on a later turn of the event loop than its arrival (so the
    // handler may destroy the server).
    void setHandler(Handler handler);

    const QString& socketPath() const noexcept { return socketPath_; }
    // Connections open now (for tests and diagnostics).
    std::size_t openConnections() const noexcept { return connections_.size(); }

private:
    struct Connection;

    void accept();
    bool connectionWaiting() const;
    bool closeOldestSilent();
    void pauseAccepting(int error);
    void take(int descriptor);
    void read(QLocalSocket* socket);
    void armIdleTimer(QLocalSocket* socket);
    void finish(QLocalSocket* socket, bool accepted, const char* reason);
    void close(QLocalSocket* socket);

    QString socketPath_;
    uid_t trustedUser_;
    runtime::Clock& clock_;
    std::chrono::milliseconds readLimit_;
    std::chrono::milliseconds idleLimit_;
    int listener_ = -1;
    std::unique_ptr<QObject> context_;  // parent of the sockets and owner of the signal connections
    std::unique_ptr<QSocketNotifier> notifier_;
    runtime::TimerHandle acceptRetry_;
    bool waitingForRoom_ = false;  // accepting stopped until a connection is done
    std::map<QLocalSocket*, std::unique_ptr<Connection>> connections_;
    std::uint64_t accepted_ = 0;
    std::shared_ptr<Handler> handler_;
    runtime::DumpRateLimiter refusals_;
};

}  // namespace nuvlo::platform
