#include "Platform/SocketIO/Engine.h"

#include <QMetaObject>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>

#include "Platform/Network/WebSocketErrorSignal.h"
#include "Platform/Network/WebSocketLimits.h"
#include "Platform/SocketIO/PacketError.h"
#include "NuvloRuntime/Redaction.h"
#include "Platform/SocketIO/SocketLogger.h"

namespace nuvlo::platform::socketio {

namespace {
constexpr std::string_view kLogType = "SocketEngine";
// Past this the conversion buffer is given back after the frame: a rare large message does not
// keep its size for the life of the connection. (UTF-8 may take three bytes per UTF-16 unit, so
// this keeps the buffer of messages up to about 1 MiB.)
constexpr std::size_t kKeptBufferBytes = 4 * 1024 * 1024;
// What one turn of the event loop takes from the connection: the websocket reads every frame
// its buffer holds in one go, so a server that sends frames without pause would otherwise hold
// the main thread for all that the socket's buffers hold. The websocket only reads a frame once
// it is whole in the buffer, so the largest message allowed (and its header) must fit.
qint64 readPerTurn(qint64 messageLimit) {
    return std::clamp<qint64>(messageLimit, 1, kLargestWebSocketMessageLimit) + 64 * 1024;
}
// How long one turn of the event loop spends on incoming frames: well under a frame of a 60 Hz
// display, so a flood of messages leaves the interface responsive.
constexpr auto kTurnBudget = std::chrono::milliseconds(8);
// The socket reads this much at a time, so that thousands of small frames are not taken in one
// turn; it reads up to the largest message allowed only while a frame longer than this arrives.
constexpr qint64 kSmallFramesRead = 8 * 1024;
// A read buffer this small holds no frame: the socket stops reading until it is raised again.
constexpr qint64 kPausedRead = 1;

// Callbacks are invoked through a copy: the owner may destroy the Engine, and with it the
// stored callback, while the callback runs.
template <class Callback, class... Args>
void invokeCallback(Callback callback, Args&&... args) {
    if (callback) callback(std::forward<Args>(args)...);
}
}  // namespace

Engine::Engine(runtime::Clock& clock, SocketLogger* logger, Callbacks callbacks)
    : clock_(clock),
      logger_(logger),
      callbacks_(std::move(callbacks)),
      binaryFrames_(clock, [logger](int heldBack) {
          if (logger) {
              logger->logErrorMessage(
                  [heldBack] { return "Ignoring binary frames " + runtime::DumpRateLimiter::heldBackText(heldBack); },
                  kLogType);
          }
      }) {}

Engine::~Engine() { releaseSocket(false); }

void Engine::open(const QUrl& url, const QSslConfiguration& tls, runtime::Duration openTimeout) {
    if (state_ != State::idle) return;
    state_ = State::opening;
    context_ = std::make_unique<QObject>();
    socket_ = new QWebSocket();
    socket_->setSslConfiguration(tls);
    limitIncomingMessages(*socket_, kDefaultWebSocketMessageLimit);
    readPerTurn_ = readPerTurn(kDefaultWebSocketMessageLimit);
    readSize_ = ReadSize::wholeMessage;
    socket_->setReadBufferSize(readPerTurn_);
    auto* context = context_.get();
    QObject::connect(socket_, &QWebSocket::connected, context, [this] {
        if (logger_) logger_->logMessage([] { return std::string("Websocket connected"); }, kLogType);
        invokeCallback(callbacks_.transportOpened);
    });
    QObject::connect(socket_, &QWebSocket::textMessageReceived, context,
                     [this](const QString& text) { handleText(text); });
    QObject::connect(socket_, &QWebSocket::binaryMessageReceived, context, [this](const QByteArray&) {
        if (const auto heldBack = binaryFrames_.admit()) {
            logError(runtime::DumpRateLimiter::shown("Ignoring a binary frame", *heldBack));
        }
    });
    QObject::connect(socket_, platform::webSocketErrorSignal(), context,
                     [this](QAbstractSocket::SocketError) {
                         fail("transport error", runtime::redactForLog(socket_->errorString().toStdString(), runtime::kPeerTextLimit));
                     });
    QObject::connect(socket_, &QWebSocket::disconnected, context, [this] {
        std::string error;
        if (socket_->closeCode() != QWebSocketProtocol::CloseCodeNormal) {
            error = runtime::redactForLog(socket_->closeReason().toStdString(), runtime::kPeerTextLimit);
        }
        fail("transport close", error);
    });
    openTimer_ = clock_.schedule(openTimeout, [this] { fail("timeout", "Connection timed out"); });
    if (logger_) logger_->logMessage([] { return std::string("Opening websocket"); }, kLogType);
    socket_->open(url);
    // The websocket's own TCP or TLS socket, made by open(): connected after the websocket, its
    // readyRead reaches us once the websocket has taken every whole frame it holds.
    transport_ = socket_->findChild<QAbstractSocket*>(QString(), Qt::FindDirectChildrenOnly);
    if (transport_) {
        QObject::connect(transport_, &QIODevice::readyRead, context, [this] {
            if (readSize_ == ReadSize::smallFrames && transport_->bytesAvailable() >= kSmallFramesRead) {
                QMetaObject::invokeMethod(context_.get(), [this] { checkRead(); }, Qt::QueuedConnection);
            }
        });
        setReadSize(ReadSize::smallFrames);
    }
}

bool Engine::sendMessage(std::string_view data) {
    if (state_ != State::open) return false;
    // QWebSocket takes text frames as UTF-16 only: the frame is decoded once, straight into the
    // string it is sent from (kept between frames, QWebSocket keeps no reference to it), behind
    // the packet type.
    QString& frame = outgoing_;
    frame.resize(static_cast<qsizetype>(data.size()) + 1);
    frame[0] = QChar(static_cast<char16_t>(EnginePacketType::message));
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QChar* end = decoder.appendToBuffer(frame.data() + 1, QByteArrayView(data.data(), static_cast<qsizetype>(data.size())));
    frame.truncate(end - frame.constData());
    // A write error's handler may release this Engine inside either call.
    const std::weak_ptr<bool> alive = alive_;
    socket_->sendTextMessage(frame);
    if (alive.expired()) return true;
    // Written now rather than on the next turn of the event loop: a round trip is latency-bound.
    flushUnlessReading();
    if (alive.expired()) return true;
    if (static_cast<std::size_t>(frame.capacity()) * sizeof(QChar) > kKeptBufferBytes) frame = QString();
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
    // A frame arrived: the large read a long frame needed is done.
    if (!turnStarted_ && readSize_ == ReadSize::wholeMessage) setReadSize(ReadSize::smallFrames);
    // Frames held from an earlier turn go first; a turn whose time is spent holds the rest.
    if (!heldFrames_.empty() || turnSpent()) {
        holdFrame(text);
        return;
    }
    readFrame(text);
}

bool Engine::turnSpent() {
    const auto now = std::chrono::steady_clock::now();
    if (!turnStarted_) {
        turnStarted_ = now;
        // Runs once the event loop has handled what it holds now: the next turn.
        QMetaObject::invokeMethod(context_.get(), [this] { nextTurn(); }, Qt::QueuedConnection);
        return false;
    }
    return now - *turnStarted_ >= kTurnBudget;
}

void Engine::nextTurn() {
    turnStarted_.reset();
    const std::weak_ptr<bool> alive = alive_;
    while (!heldFrames_.empty() && !turnSpent()) {
        const QString text = std::move(heldFrames_.front());
        heldFrames_.pop_front();
        heldBytes_ -= text.size() * static_cast<qint64>(sizeof(QChar));
        readFrame(text);
        // The owner may have destroyed or closed this Engine in a handler.
        if (alive.expired() || (state_ != State::opening && state_ != State::open)) return;
    }
    if (readSize_ == ReadSize::paused && heldBytes_ <= readPerTurn_ / 2) setReadSize(ReadSize::smallFrames);
}

void Engine::holdFrame(const QString& text) {
    heldFrames_.push_back(text);
    heldBytes_ += text.size() * static_cast<qint64>(sizeof(QChar));
    if (!turnStarted_) turnSpent();  // held behind others: a turn to read them must be coming
    if (heldBytes_ > readPerTurn_) setReadSize(ReadSize::paused);
}

void Engine::setReadSize(ReadSize size) {
    // Without the websocket's own socket to watch, a frame longer than a small read could not be
    // told from a quiet connection: such a socket always reads up to the largest message.
    if (size == ReadSize::smallFrames && !transport_) size = ReadSize::wholeMessage;
    if (size == readSize_ || socket_ == nullptr) return;
    readSize_ = size;
    switch (size) {
        case ReadSize::paused: socket_->setReadBufferSize(kPausedRead); break;
        case ReadSize::smallFrames: socket_->setReadBufferSize(kSmallFramesRead); break;
        case ReadSize::wholeMessage: socket_->setReadBufferSize(readPerTurn_); break;
    }
    // After the websocket has taken the frames it holds whole: what is left may be the start of a
    // frame longer than the new read, or, after a pause, data a TLS socket has not decrypted yet.
    QMetaObject::invokeMethod(context_.get(), [this] { checkRead(); }, Qt::QueuedConnection);
}

void Engine::checkRead() {
    if (socket_ == nullptr || readSize_ == ReadSize::paused) return;
    // Never inside the websocket's own delivery (a handler spinning the event loop): see reading_.
    if (reading_ > 0) {
        QTimer::singleShot(1, context_.get(), [this] { checkRead(); });
        return;
    }
    // A full buffer the websocket took no frame from holds the start of a longer one.
    if (readSize_ == ReadSize::smallFrames && transport_ && transport_->bytesAvailable() >= kSmallFramesRead) {
        readSize_ = ReadSize::wholeMessage;
    }
    // Set again, so that a socket that stopped reading while its buffer was fuller than the new
    // size reads again (the size set is only compared with the buffer when it changes).
    const qint64 size = readSize_ == ReadSize::smallFrames ? kSmallFramesRead : readPerTurn_;
    socket_->setReadBufferSize(size + 1);
    socket_->setReadBufferSize(size);
    // A TLS socket decrypts what it already holds only when it is read or written: after the
    // read grew, the rest of what arrived would otherwise wait for the server's next packet.
    socket_->flush();
}

void Engine::readFrame(const QString& text) {
    // QWebSocket hands text frames over as UTF-16 only: one conversion back to UTF-8, into the
    // kept buffer; from there on the decoders read views of it. The buffer is taken out for the
    // call: a handler that spins the event loop converts a nested frame into one of its own.
    QStringEncoder encoder(QStringEncoder::Utf8);
    const auto needed = static_cast<std::size_t>(encoder.requiredSpace(text.size()));
    auto buffer = std::exchange(incoming_, nullptr);
    auto capacity = std::exchange(incomingCapacity_, 0);
    if (capacity < needed) {
        buffer = std::make_unique_for_overwrite<char[]>(needed);
        capacity = needed;
    }
    const char* end = encoder.appendToBuffer(buffer.get(), text);
    EnginePacketView packet;
    try {
        packet = decodeEnginePacketView(std::string_view(buffer.get(), static_cast<std::size_t>(end - buffer.get())));
    } catch (const PacketError& error) {
        fail("parse error", error.what());
        return;
    }
    const std::weak_ptr<bool> alive = alive_;
    ++reading_;
    handlePacket(packet);
    // The handler may have destroyed this Engine; a rare large buffer is not kept.
    if (alive.expired()) return;
    --reading_;
    if (capacity > kKeptBufferBytes || incoming_) return;
    incoming_ = std::move(buffer);
    incomingCapacity_ = capacity;
}

void Engine::handlePacket(const EnginePacketView& packet) {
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
            readPerTurn_ = readPerTurn(handshake_.maxPayload > 0 ? handshake_.maxPayload : kDefaultWebSocketMessageLimit);
            if (readSize_ == ReadSize::wholeMessage) socket_->setReadBufferSize(readPerTurn_);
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
            if (state_ != State::open || pongQueued_) return;
            pongQueued_ = true;
            QMetaObject::invokeMethod(context_.get(), [this] { answerPings(); }, Qt::QueuedConnection);
            return;
        case EnginePacketType::message:
            if (state_ != State::open) return;
            invokeCallback(callbacks_.message, packet.data);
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
    context_.reset();  // no further signals reach this Engine, nor turns or timers of its own
    transport_ = nullptr;
    heldFrames_.clear();
    heldBytes_ = 0;
    turnStarted_.reset();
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

void Engine::answerPings() {
    pongQueued_ = false;
    if (state_ != State::open) return;
    armHeartbeat();
    socket_->sendTextMessage(QStringLiteral("3"));
    flushUnlessReading();
    invokeCallback(callbacks_.pinged);
}

void Engine::flushUnlessReading() {
    if (reading_ == 0 && socket_ != nullptr) socket_->flush();
}

void Engine::logError(std::string text) const {
    if (logger_) logger_->logErrorMessage([&] { return text; }, kLogType);
}

}  // namespace nuvlo::platform::socketio
