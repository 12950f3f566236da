#include "Platform/SocketIO/Engine.h"

#include <QWebSocket>

#include "Platform/Network/WebSocketLimits.h"
#include "Platform/SocketIO/PacketError.h"
#include "NuvloRuntime/Redaction.h"
#include "Platform/SocketIO/SocketLogger.h"

namespace nuvlo::platform::socketio {

namespace {
constexpr std::string_view kLogType = "SocketEngine";

// Callbacks are invoked through a copy: the owner may destroy the Engine, and with it the
// stored callback, while the callback runs.
template <class Callback, class... Args>
void invokeCallback(Callback callback, Args&&... args) {
    if (callback) callback(std::forward<Args>(args)...);
}
}  // namespace

Engine::Engine(runtime::Clock& clock, SocketLogger* logger, Callbacks callbacks)
    : clock_(clock), logger_(logger), callbacks_(std::move(callbacks)) {}

Engine::~Engine() { releaseSocket(false); }

void Engine::open(const QUrl& url, const QSslConfiguration& tls, runtime::Duration openTimeout) {
    if (state_ != State::idle) return;
    state_ = State::opening;
    context_ = std::make_unique<QObject>();
    socket_ = new QWebSocket();
    socket_->setSslConfiguration(tls);
    limitIncomingMessages(*socket_, kDefaultWebSocketMessageLimit);
    auto* context = context_.get();
    QObject::connect(socket_, &QWebSocket::connected, context, [this] {
        if (logger_) logger_->logMessage([] { return std::string("Websocket connected"); }, kLogType);
        invokeCallback(callbacks_.transportOpened);
    });
    QObject::connect(socket_, &QWebSocket::textMessageReceived, context,
                     [this](const QString& text) { handleText(text); });
    QObject::connect(socket_, &QWebSocket::binaryMessageReceived, context, [this](const QByteArray&) {
        logError("Ignoring a binary frame");
    });
    QObject::connect(socket_, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), context,
                     [this](QAbstractSocket::SocketError) {
                         fail("transport error", runtime::redactText(socket_->errorString().toStdString()));
                     });
    QObject::connect(socket_, &QWebSocket::disconnected, context, [this] {
        std::string error;
        if (socket_->closeCode() != QWebSocketProtocol::CloseCodeNormal) {
            error = runtime::redactText(socket_->closeReason().toStdString());
        }
        fail("transport close", error);
    });
    openTimer_ = clock_.schedule(openTimeout, [this] { fail("timeout", "Connection timed out"); });
    if (logger_) logger_->logMessage([] { return std::string("Opening websocket"); }, kLogType);
    socket_->open(url);
}

bool Engine::sendMessage(std::string_view data) {
    if (state_ != State::open) return false;
    std::string frame;
    frame.reserve(data.size() + 1);
    frame += static_cast<char>(EnginePacketType::message);
    frame += data;
    socket_->sendTextMessage(QString::fromUtf8(frame.data(), static_cast<qsizetype>(frame.size())));
    // Written now rather than on the next turn of the event loop: a round trip is latency-bound.
    socket_->flush();
    return true;
}

void Engine::close() {
    if (state_ == State::closed) return;
    state_ = State::closed;
    openTimer_.cancel();
    heartbeatTimer_.cancel();
    releaseSocket(true);
}

void Engine::handleText(const QString& text) {
    if (state_ != State::opening && state_ != State::open) return;
    EnginePacket packet;
    try {
        // One conversion from Qt's UTF-16; from here on the message's bytes are moved, not copied.
        packet = decodeEnginePacketFrom(text.toStdString());
    } catch (const PacketError& error) {
        fail("parse error", error.what());
        return;
    }
    handlePacket(std::move(packet));
}

void Engine::handlePacket(EnginePacket packet) {
    switch (packet.type) {
        case EnginePacketType::open: {
            if (state_ != State::opening) return;
            try {
                handshake_ = decodeEngineHandshake(packet.data);
            } catch (const PacketError& error) {
                fail("parse error", error.what());
                return;
            }
            state_ = State::open;
            openTimer_.cancel();
            // The server's own limit on a packet bounds what it may send us, too.
            limitIncomingMessages(*socket_, handshake_.maxPayload > 0 ? handshake_.maxPayload : kDefaultWebSocketMessageLimit);
            armHeartbeat();
            if (logger_) {
                const auto interval = handshake_.pingInterval.count();
                const auto timeout = handshake_.pingTimeout.count();
                logger_->logMessage([interval, timeout] {
                    return "Engine opened, ping interval " + std::to_string(interval) + " ms, ping timeout " +
                           std::to_string(timeout) + " ms";
                }, kLogType);
            }
            invokeCallback(callbacks_.opened, EngineHandshake(handshake_));
            return;
        }
        case EnginePacketType::ping:
            if (state_ != State::open) return;
            armHeartbeat();
            socket_->sendTextMessage(QStringLiteral("3"));
            socket_->flush();
            invokeCallback(callbacks_.pinged);
            return;
        case EnginePacketType::message:
            if (state_ != State::open) return;
            invokeCallback(callbacks_.message, std::move(packet.data));
            return;
        case EnginePacketType::close:
            fail("transport close", {});
            return;
        case EnginePacketType::pong:
        case EnginePacketType::upgrade:
        case EnginePacketType::noop:
            return;
    }
}

void Engine::armHeartbeat() {
    heartbeatTimer_ = clock_.schedule(handshake_.pingInterval + handshake_.pingTimeout,
                                      [this] { fail("ping timeout", {}); });
}

void Engine::fail(std::string reason, std::string error) {
    if (state_ == State::closed || state_ == State::idle) return;
    state_ = State::closed;
    openTimer_.cancel();
    heartbeatTimer_.cancel();
    if (logger_) {
        logger_->logErrorMessage([&] { return "Engine closed: " + reason + (error.empty() ? "" : " (" + error + ")"); },
                                 kLogType);
    }
    releaseSocket(false);
    // The owner may destroy this Engine in the callback: nothing of it is touched afterwards.
    invokeCallback(callbacks_.closed, std::move(reason), std::move(error));
}

void Engine::releaseSocket(bool graceful) {
    context_.reset();  // no further signals reach this Engine
    if (socket_ == nullptr) return;
    QWebSocket* socket = std::exchange(socket_, nullptr);
    if (graceful && socket->state() == QAbstractSocket::ConnectedState) {
        // Let the close handshake finish, then go.
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        socket->close(QWebSocketProtocol::CloseCodeNormal);
        // A peer that never answers the close frame must not keep the socket alive forever.
        QObject::connect(socket, &QWebSocket::stateChanged, socket, [socket](QAbstractSocket::SocketState state) {
            if (state == QAbstractSocket::UnconnectedState) socket->deleteLater();
        });
    } else {
        socket->abort();
        socket->deleteLater();
    }
}

void Engine::logError(std::string text) const {
    if (logger_) logger_->logErrorMessage([&] { return text; }, kLogType);
}

}  // namespace nuvlo::platform::socketio
