#pragma once

#include <QSslConfiguration>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>  // before Clock.h: TimerHandle.h uses std::exchange
#include <vector>

#include "NuvloRuntime/Clock.h"
#include "Platform/SocketIO/ReconnectBackoff.h"

namespace nuvlo::platform::socketio {

class Engine;
class Socket;
class SocketLogger;
struct EngineHandshake;
struct SocketPacket;

// The Socket.IO protocol generation a Manager speaks: Socket.IO 5 over Engine.IO 4, which the
// Socket.IO 3 and later servers speak.
enum class SocketIOVersion { three };
std::string_view toString(SocketIOVersion version) noexcept;

struct ManagerOptions {
    // The server's Socket.IO path.
    std::string path = "/socket.io";
    // Sent as query parameters of the connection URL, percent-encoded.
    std::vector<std::pair<std::string, std::string>> connectParams;
    std::shared_ptr<SocketLogger> logger;
    // Applied to the logger's log flag when the manager is made.
    bool log = false;
    bool reconnects = true;
    ReconnectPolicy reconnect;
    // How long opening a connection (up to the server's open packet) may take.
    runtime::Duration openTimeout{20'000};
    runtime::Clock* clock = nullptr;      // the system clock when empty
    std::function<double()> random;       // reconnection jitter; randomUnit when empty
    std::optional<QSslConfiguration> tls;  // platform::verifiedTLSConfiguration() when empty
};

// One connection to a Socket.IO server and its namespaces (sockets). Reconnects by itself after
// a lost connection while a namespace wants to be connected. Releasing the manager closes the
// connection at once (no disconnect packet) and ends its sockets' pending acknowledgements as
// cancelled, on the next turn of the event loop.
class Manager {
public:
    // `serverURL` is the server's https URL (scheme, host, port); path and query come from the
    // options.
    Manager(const QUrl& serverURL, ManagerOptions options);
    ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    Socket& socket(std::string_view nsp = "/");
    // Drops the current connection (if any) and connects again at once, without waiting for a
    // scheduled attempt: for when the network is known to be back (resume, a new network). The
    // count of attempts starts again. Nothing happens while no namespace wants a connection.
    void reconnectNow();
    SocketIOVersion version() const { return SocketIOVersion::three; }
    bool isReconnecting() const { return reconnecting_; }
    runtime::Clock& clock() const { return clock_; }
    SocketLogger* logger() const { return options_.logger.get(); }

private:
    friend class Socket;

    // From sockets.
    void connectSocket(Socket& socket);
    void socketLeft(Socket& socket);
    bool send(const SocketPacket& packet);
    bool isOpen() const;
    // Runs `action` on the next turn of the event loop, even if this manager is gone by then.
    static void later(std::function<void()> action);

    void openEngine();
    void handleTransportOpened();
    void handleOpened();
    void handleMessage(std::string_view data);
    void handlePinged();
    void handleClosed(const std::string& reason, const std::string& error);
    void scheduleReconnect();
    void closeEngine();
    bool anySocketWantsConnection() const;
    // Runs `action` for every socket, stopping when the manager goes away meanwhile.
    bool forEachSocket(const std::function<void(Socket&)>& action);
    QUrl connectionURL() const;
    void logMessage(std::string text) const;

    QUrl serverURL_;
    ManagerOptions options_;
    runtime::Clock& clock_;
    QSslConfiguration tls_;
    Reconnector reconnector_;
    bool reconnecting_ = false;
    std::unique_ptr<Engine> engine_;
    std::map<std::string, std::unique_ptr<Socket>, std::less<>> sockets_;
    std::string outgoing_;  // the text of the packet being sent, kept between packets
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nuvlo::platform::socketio
