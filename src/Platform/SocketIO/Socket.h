#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <utility>  // before Clock.h: TimerHandle.h uses std::exchange

#include "NuvloRuntime/Clock.h"
#include "Platform/SocketIO/SocketPacket.h"

namespace nuvlo::platform::socketio {

class Manager;
struct SocketPacket;

// The socket's own view of its connection.
enum class SocketStatus { notConnected, disconnected, connecting, connected };
std::string_view toString(SocketStatus status) noexcept;

// What the client reports about the connection, beside the server's own events.
enum class ClientEvent {
    connect,           // the namespace is connected; data: [namespace]
    error,             // data: [error text]
    connectError,      // the server refused to join the namespace (after error); data: [its message]
    reconnect,         // reconnection starts after a lost connection; data: [reason]
    reconnectAttempt,  // one attempt starts; data: [attempt number]
    statusChange,      // data: [status text]
    disconnect,        // data: [reason]
    websocketUpgrade,  // the websocket transport is up; data: ["websocket"]
    ping,              // the server's ping arrived; data: []
    pong,              // our pong went out; data: []
};

// How an emission with acknowledgement ended: the server's acknowledgement items, the time-out,
// or the end of the socket (its manager was released) before either.
struct AckResult {
    enum class Outcome { acknowledged, timedOut, cancelled };
    Outcome outcome = Outcome::acknowledged;
    boost::json::array items;
};

// One namespace of a Manager's connection. Created and owned by its Manager; used on the
// thread of the Manager. Handlers may release the Manager (and so this socket) while they run.
class Socket {
public:
    using Handler = std::function<void(const boost::json::array& items)>;
    using AckCallback = std::function<void(AckResult result)>;

    Socket(Manager& manager, std::string nsp);
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    const std::string& nsp() const { return nsp_; }
    SocketStatus status() const { return status_; }
    // The session id the server gave this namespace; empty while not connected.
    const std::string& sid() const { return sid_; }

    void on(ClientEvent event, Handler handler);
    void on(const std::string& event, Handler handler);

    // Joins the namespace, opening the manager's connection when needed; `auth` travels in the
    // namespace connect packet.
    void connect(std::optional<boost::json::object> auth = std::nullopt);
    // Leaves the namespace; the connection closes when no namespace is left on it.
    void disconnect();

    // While not connected nothing is sent and an error event reports it. An emission with
    // acknowledgement made while the socket is connecting (a reconnection under way) waits for
    // the connection and goes out once it is made; one made while disconnected is not sent. Either
    // way it ends at the latest at its time-out; the callback always runs exactly once, never
    // from inside emitWithAck itself.
    void emitEvent(const std::string& event, boost::json::array items);
    void emitWithAck(const std::string& event, boost::json::array items, runtime::Duration timeout,
                     AckCallback callback);

private:
    friend class Manager;

    // From the manager.
    void handlePacket(SocketPacket& packet);
    void handleTransportOpened();
    void handleEngineOpened();
    void handleEngineLost(const std::string& reason, bool wasOpen, const std::string& error);
    void handlePing();
    void handleReconnect(const std::string& reason);
    void handleReconnectAttempt(int attempt);
    void handleGaveUp();
    bool wantsConnection() const {
        return status_ == SocketStatus::connecting || status_ == SocketStatus::connected;
    }

    void sendConnect();
    // Sends the emissions that waited for the connection, in the order they were made.
    void flushWaiting();
    void setStatus(SocketStatus status);
    // Runs the handlers of a client event; false when the socket went away meanwhile.
    bool fire(ClientEvent event, boost::json::array data);
    void fireEvent(const std::string& name, const boost::json::array& items);

    struct PendingAck {
        AckCallback callback;
        runtime::Clock::TimePoint deadline;
    };

    // One timer for all pending acknowledgements, armed for the earliest deadline: a request
    // answered in time then costs no timer of its own.
    void armAckTimer();
    void expireAcks();

    Manager& manager_;
    std::string nsp_;
    SocketStatus status_ = SocketStatus::notConnected;
    std::string sid_;
    std::optional<boost::json::object> auth_;
    std::vector<std::pair<ClientEvent, Handler>> clientHandlers_;
    std::unordered_map<std::string, std::vector<Handler>> eventHandlers_;
    std::int64_t nextAckID_ = 0;
    std::map<std::int64_t, PendingAck> pendingAcks_;
    // Emissions with acknowledgement made while connecting, by acknowledgement ID, in order.
    std::vector<SocketPacket> waiting_;
    runtime::TimerHandle ackTimer_;
    std::optional<runtime::Clock::TimePoint> ackTimerDue_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nuvlo::platform::socketio
