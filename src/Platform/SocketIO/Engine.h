#pragma once

#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>

#include <utility>  // before Clock.h: TimerHandle.h uses std::exchange

#include "NuvloRuntime/Clock.h"
#include "NuvloRuntime/DumpRateLimiter.h"
#include "Platform/SocketIO/EnginePacket.h"

class QAbstractSocket;
class QWebSocket;

namespace nuvlo::platform::socketio {

class SocketLogger;

// One Engine.IO session over one websocket (protocol 4, websocket transport only). It answers
// the server's pings, and declares the connection dead when no ping arrives within the
// server's ping interval plus its ping time-out (both bounded, see decodeEngineHandshake). An
// incoming message longer than the server's maxPayload closes the connection. Not reusable: a new connection is a new Engine.
//
// Callbacks run on the owner's thread from Qt signal handlers; `closed` is the last one and
// the owner may destroy the Engine inside it.
class Engine {
public:
    struct Callbacks {
        std::function<void()> transportOpened;             // the websocket is up, handshake pending
        std::function<void(const EngineHandshake&)> opened;  // the open packet arrived
        // The data of a message packet; the view is valid only during the call.
        std::function<void(std::string_view)> message;
        std::function<void()> pinged;                      // a ping arrived and was answered
        // Once per Engine unless close() was called: why it ended ("transport close",
        // "transport error", "ping timeout", "parse error", "timeout") and the transport's
        // error text, if any.
        std::function<void(std::string reason, std::string error)> closed;
    };

    Engine(runtime::Clock& clock, SocketLogger* logger, Callbacks callbacks);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // `url` is the full websocket URL (wss, path, query). The handshake must complete within
    // `openTimeout`.
    void open(const QUrl& url, const QSslConfiguration& tls, runtime::Duration openTimeout);
    // Sends one message packet; false when the session is not open.
    bool sendMessage(std::string_view data);
    // Ends the session on our initiative; no `closed` callback follows.
    void close();

    bool isOpen() const { return state_ == State::open; }
    const EngineHandshake& handshake() const { return handshake_; }

private:
    enum class State { idle, opening, open, closed };

    void handleText(const QString& text);
    void readFrame(const QString& text);
    bool turnSpent();
    void nextTurn();
    void holdFrame(const QString& text);
    // How much the socket may read at a time; ordered from least to most.
    enum class ReadSize { paused, smallFrames, wholeMessage };
    void setReadSize(ReadSize size);
    void checkRead();
    void handlePacket(const EnginePacketView& packet);
    void armHeartbeat();
    void fail(std::string reason, std::string error);
    void releaseSocket(bool graceful);
    void logError(std::string text) const;
    void flushUnlessReading();
    void answerPings();

    runtime::Clock& clock_;
    SocketLogger* logger_;
    Callbacks callbacks_;
    State state_ = State::idle;
    EngineHandshake handshake_;
    std::unique_ptr<QObject> context_;  // receiver of the websocket's signals
    // Where incoming frames are converted to UTF-8, kept between frames so that a steady stream
    // of messages converts into memory already in place.
    std::unique_ptr<char[]> incoming_;
    std::size_t incomingCapacity_ = 0;
    QString outgoing_;  // the frame being sent, kept between frames for the same reason
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QWebSocket* socket_ = nullptr;
    // How deep we are inside the websocket's delivery of a frame (handlers may send). Flushing a
    // TLS socket there also reads and decrypts what has arrived and hands it to the websocket's
    // frame reader again, while that reader is still inside its own loop: the inner read takes
    // part of the next frame, the outer one then reads from the middle of a payload and sees a
    // nonsense header ("Rsv field is non-zero"). Writes made there go out on the next turn of the
    // event loop instead, as the socket schedules them itself.
    int reading_ = 0;
    // A server may ping without pause: the pings of one turn of the event loop are answered by
    // one pong on the next turn, as one ping would be.
    bool pongQueued_ = false;
    // The websocket hands over every frame its buffer holds in one go, and its buffer must hold
    // the largest message allowed: thousands of small frames at a time. So what one turn of the
    // event loop reads is bounded in time, the rest held, in order, for the next turns; while
    // frames are small the socket reads in small amounts; and while more than a turn's worth
    // is held it reads nothing, so a server that sends faster than we read is slowed by TCP
    // rather than held in memory.
    std::optional<std::chrono::steady_clock::time_point> turnStarted_;
    std::deque<QString> heldFrames_;
    qint64 heldBytes_ = 0;
    qint64 readPerTurn_ = 0;  // the largest message allowed and its header
    ReadSize readSize_ = ReadSize::wholeMessage;
    QPointer<QAbstractSocket> transport_;  // the websocket's own socket, when it has one
    runtime::TimerHandle openTimer_;
    runtime::TimerHandle heartbeatTimer_;
    // The server decides how many binary frames it sends: a few are logged, then one a minute
    // and a count of the rest.
    runtime::DumpRateLimiter binaryFrames_;
};

}  // namespace nuvlo::platform::socketio
