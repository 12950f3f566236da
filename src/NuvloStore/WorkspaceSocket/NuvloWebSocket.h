#pragma once

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>  // before Clock.h: TimerHandle.h uses std::exchange
#include <vector>

#include "NuvloSocketSupport/IncomingMessageType.h"
#include "NuvloSocketSupport/MessageType.h"
#include "NuvloRuntime/Clock.h"
#include "NuvloRuntime/DumpRateLimiter.h"

class QUrl;

namespace spdlog {
class logger;
}

namespace nuvlo::socketsupport {
class NuvloSocketMessageHandler;
}

namespace nuvlo::store {

class WebSocketStream;

// The client end of the workspace realtime channel: a plain websocket to the websocket host,
// authenticated by the bearer token in its link, carrying JSON envelopes both ways. It runs the
// handshake and keep-alive (connect, hellos at the service's interval, a new connection when no
// hello acknowledgement arrives within the service's dead interval), joins and leaves workspace
// rooms with a room-status heartbeat, and subscribes to workspaces. Every decoded incoming
// message reaches `onMessage`; the client itself acts only on the connect, hello and room
// acknowledgements.
//
// One connection at a time: a new connection (initSocket, reconnect, the dead countdown) closes
// the previous one, and frames of an earlier connection never reach `onMessage`. The wanted
// subscription and room belong to the owner, not to a connection: every connection a reconnect
// starts (however many attempts fail before one is acknowledged) is asked for the latest of them
// once acknowledged, unless they already went out on it. A connection that shows no sign of life (no connect and hello
// acknowledgement) within the dead interval is replaced as well, so realtime updates never stop
// silently. A connection that ends, or is never acknowledged, is replaced after a back-off that
// grows with the failed attempts (with a random spread, at most a minute) and starts again with
// the next healthy connection.
//
// Everything runs on the main thread; timers go through the injected clock. Sends never fail
// visibly: problems are logged.
class NuvloWebSocket {
public:
    using MessageType = socketsupport::MessageType;
    using IncomingMessageType = socketsupport::IncomingMessageType;
    using ConnectData = socketsupport::ConnectData;
    using MessageHandler = std::function<void(const IncomingMessageType&)>;

    // The running timers of one connection. Only the hello, dead-countdown and room-status
    // timers are ever started.
    struct Timers {
        runtime::TimerHandle helloInterval;
        runtime::TimerHandle deadCountdown;
        runtime::TimerHandle ping;
        runtime::TimerHandle roomHello;
        runtime::TimerHandle roomDead;

        void stopAll();
    };

    struct Settings {
        std::function<std::string()> wsDomain;  // the websocket host, read at every connect; core::NuvloEnv's when empty
        runtime::Clock* clock = nullptr;        // the system clock when empty
        // Makes the stream of a connection; a stream with the verified TLS configuration when empty.
        std::function<std::shared_ptr<WebSocketStream>(const QUrl&)> makeStream;
        const socketsupport::NuvloSocketMessageHandler* messageHandler = nullptr;  // one of its own when empty
        std::function<double()> random;  // the spread of the reconnection back-off, in [0, 1); random when empty
    };

    explicit NuvloWebSocket(MessageHandler onMessage);
    NuvloWebSocket(MessageHandler onMessage, Settings settings);
    ~NuvloWebSocket();
    NuvloWebSocket(const NuvloWebSocket&) = delete;
    NuvloWebSocket& operator=(const NuvloWebSocket&) = delete;

    // Called on the main thread with every decoded incoming message; replaceable at any time.
    MessageHandler onMessage;

    // Keeps the token and user ID and starts a new connection with them: a new stream whose
    // first envelope is connect. A previous connection is closed first.
    void initSocket(const std::string& token, const std::string& userID);
    // Ends the connection (leaving its room), then a new connection with the kept token and user
    // ID (when both are kept) that subscribes and rejoins as the owner last asked.
    void reconnect();
    // For when the network is known to be back (resume, a new network): while a connection is
    // wanted (after initSocket, until close), a new one starts at once, without waiting for the
    // dead countdown or a back-off, and asks again for the subscription and the room.
    void reconnectNow();
    // Whether a connection is wanted: from initSocket until close.
    bool isActive() const { return active_; }
    // Sends the kind as an envelope on the current stream; nothing without a stream.
    void send(const MessageType& type);
    // Leaves the joined room, stops every timer, forgets the subscription and closes the
    // connection (after the leave has gone out); its receive loop ends.
    void close();

    // Remembers the room ("workspace:" + the ID) and the member (also without a connection)
    // and sends a join, online.
    void joinWorkspaceRoom(const std::string& workspaceID, const std::string& memberID);
    // Only with connection settings: forgets the room, stops its heartbeat and sends a leave,
    // offline, without the token.
    void leaveWorkspaceRoom(const std::string& workspaceID, const std::string& memberID);
    // Sends one subscription for the workspaces (nothing without a stream) and keeps it for the
    // next reconnect.
    void subscribeWorkspaces(std::vector<std::string> workspaceIDs, const std::string& userID);

    const std::shared_ptr<WebSocketStream>& stream() const { return stream_; }
    const std::optional<std::string>& token() const { return token_; }
    const std::optional<std::string>& userID() const { return userID_; }
    const std::optional<ConnectData>& configs() const { return configs_; }
    // The joined room's ID ("workspace:" + the workspace ID) and the member in it.
    const std::optional<std::string>& workspaceID() const { return workspaceID_; }
    const std::optional<std::string>& memberID() const { return memberID_; }
    const std::map<std::string, Timers>& timers() const { return timers_; }

private:
    void startConnection(const std::string& token, const std::string& userID);
    void armLifeCountdown(runtime::Duration interval);
    QCoro::Task<void> receive(std::shared_ptr<WebSocketStream> stream);
    void dispatch(const std::string& text);
    void handleEvent(const IncomingMessageType& message);
    void handleConnectSuccess(const IncomingMessageType::ConnectSuccess& message);
    void handleHelloAck();
    void handleJoinRoomAck(const IncomingMessageType::JoinRoomAck& message);
    void leaveRoom(const std::string& roomID, const std::string& memberID);
    void stopTimers();
    // Ends the current connection (leaving its room first) and keeps what the owner wants.
    void endConnection();
    void forgetWanted();
    // A new connection once the back-off since the previous attempt has passed (at once when
    // it has).
    void scheduleReconnect();

    Settings settings_;
    runtime::Clock& clock_;
    std::unique_ptr<socketsupport::NuvloSocketMessageHandler> ownHandler_;
    std::shared_ptr<spdlog::logger> logger_;
    // The lines the service's frames cause: a peer that sends such frames without pause gets a
    // few shown, then one a minute and a count of the rest.
    runtime::DumpRateLimiter binaryFrames_;
    runtime::DumpRateLimiter invalidConnectData_;
    std::shared_ptr<WebSocketStream> stream_;
    std::vector<std::weak_ptr<WebSocketStream>> startedStreams_;
    std::optional<std::string> token_;
    std::optional<std::string> userID_;
    std::optional<ConnectData> configs_;
    std::map<std::string, Timers> timers_;
    std::optional<std::string> workspaceID_;
    std::optional<std::string> memberID_;
    std::optional<socketsupport::MessageType::SubscribeWorkspacesPayload> subscription_;
    bool active_ = false;
    // Attempts since the last healthy connection (its first hello acknowledgement), when the
    // last one started, and the timer of the next one.
    int failedAttempts_ = 0;
    std::optional<runtime::Clock::TimePoint> lastAttempt_;
    runtime::TimerHandle reconnectTimer_;
    // Counts the connections started; which one the subscription and the join last went out on.
    std::uint64_t connectionSerial_ = 0;
    std::uint64_t subscriptionSentOn_ = 0;
    std::uint64_t roomSentOn_ = 0;
    // Runs from the start of a connection until its first hello acknowledgement: a connection
    // that dies (or never opens) before then is replaced when it runs out.
    runtime::TimerHandle lifeCountdown_;
    // Gone with the client: receive loops check it before they touch the client again.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace nuvlo::store
