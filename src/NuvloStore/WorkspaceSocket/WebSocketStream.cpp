#include "NuvloStore/WorkspaceSocket/WebSocketStream.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QRegularExpression>
#include <QTimer>
#include <QUtf8StringView>
#include <QWebSocket>

#include <spdlog/logger.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <utility>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloRuntime/Logging.h"
#include "NuvloRuntime/Redaction.h"
#include "Platform/Network/WebSocketErrorSignal.h"
#include "Platform/Network/WebSocketLimits.h"

namespace nuvlo::store {

namespace {

// The close reason as the close line shows it: its JSON, "none" when it is not JSON, "Unknown"
// without one.
std::string describeCloseReason(const QString& reason) {
    if (reason.isEmpty()) return "Unknown";
    try {
        return core::coding::serializeJSON(core::coding::parseJSON(reason.toStdString()));
    } catch (const core::coding::DecodingError&) {
        return "none";
    }
}

std::string describeCloseCode(QWebSocketProtocol::CloseCode code) { return std::to_string(static_cast<int>(code)); }

// The HTTP status the service answered the upgrade request with instead of switching protocols,
// when the socket's error says so. The socket hands the status over only inside its error text
// ("... Unhandled http status code: 401 (Unauthorized)."), so it is read from there.
// Qt 6.8 reads a 401's WWW-Authenticate itself and, for a scheme it cannot answer (the service's
// Bearer), fails with "Unsupported WWW-Authenticate challenges encountered." instead of naming the
// status: that is the same refusal.
std::optional<int> handshakeStatusOf(const QString& errorText) {
    static const QRegularExpression status(QStringLiteral("http status code: ([1-5][0-9][0-9])\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = status.match(errorText);
    if (match.hasMatch()) return match.captured(1).toInt();
    if (errorText.contains(QLatin1String("WWW-Authenticate"), Qt::CaseInsensitive)) return 401;
    return std::nullopt;
}

}  // namespace

WebSocketStream::WebSocketStream(QUrl url, QSslConfiguration tls)
    : url_(std::move(url)), logger_(runtime::logger("WebSocketStream")), context_(std::make_unique<QObject>()) {
    // The link carries the bearer token; only its redacted form is logged.
    logger_->info("initing websocket: {}", runtime::redactURL(url_.toString(QUrl::FullyEncoded).toStdString()));
    socket_ = new QWebSocket();
    socket_->setSslConfiguration(tls);
    // Qt holds a whole message in memory before handing it over: past the cap the connection
    // closes (1009) instead.
    platform::limitIncomingMessages(*socket_, platform::kWorkspaceSocketMessageLimit);
    auto* context = context_.get();
    QObject::connect(socket_, &QWebSocket::connected, context, [this] {
        std::cout << "Web socket opened" << std::endl;
        isSocketOpen_ = true;
        wasOpened_ = true;
        flushQueue();
    });
    QObject::connect(socket_, &QWebSocket::textMessageReceived, context, [this](const QString& text) {
        receive({WebSocketFrame::Kind::text, text.toStdString()});
    });
    QObject::connect(socket_, &QWebSocket::binaryMessageReceived, context, [this](const QByteArray& data) {
        receive({WebSocketFrame::Kind::binary, data.toStdString()});
    });
    QObject::connect(socket_, platform::webSocketErrorSignal(), context,
                     [this](QAbstractSocket::SocketError) {
                         const QString errorText = socket_->errorString();
                         if (!wasOpened_) handshakeStatus_ = handshakeStatusOf(errorText);
                         transportError_ = runtime::redactText(errorText.toStdString());
                         // A connection that never opened reports no disconnection.
                         if (socket_->state() == QAbstractSocket::UnconnectedState) handleDisconnected();
                     });
    QObject::connect(socket_, &QWebSocket::disconnected, context, [this] { handleDisconnected(); });
}

WebSocketStream::~WebSocketStream() {
    context_.reset();  // no further signals reach this stream
    if (socket_ != nullptr) {
        socket_->abort();
        socket_->deleteLater();
    }
}

void WebSocketStream::start() {
    if (started_ || finished_) return;
    started_ = true;
    // An empty path is requested as "/" (a request line needs one; "wss://host?query" has none).
    QUrl target = url_;
    if (target.path().isEmpty()) target.setPath(QStringLiteral("/"));
    socket_->open(target);
}

WebSocketStream::NextFrame WebSocketStream::next() { return NextFrame(*this); }

bool WebSocketStream::NextFrame::await_ready() const noexcept {
    return !stream_->received_.empty() || stream_->finished_;
}

void WebSocketStream::NextFrame::await_suspend(std::coroutine_handle<> handle) noexcept { stream_->reader_ = handle; }

std::optional<WebSocketFrame> WebSocketStream::NextFrame::await_resume() {
    auto& stream = *stream_;
    if (!stream.received_.empty()) {
        WebSocketFrame frame = std::move(stream.received_.front());
        stream.received_.pop_front();
        return frame;
    }
    if (stream.failure_) std::rethrow_exception(stream.failure_);
    return std::nullopt;
}

template <class Payload>
void WebSocketStream::send(const socketsupport::OutgoingMessage<Payload>& message) {
    Outgoing frame;
    try {
        frame.text = core::coding::encodeJSON(message);
        // The encoder copies strings as they are; a frame must be UTF-8 text.
        if (!QUtf8StringView(frame.text.data(), static_cast<qsizetype>(frame.text.size())).isValidUtf8()) {
            throw WebSocketStreamError(WebSocketStreamError::Code::encodingError);
        }
    } catch (const std::exception& error) {
        runtime::logError(*logger_, error);
        return;
    }
    // Envelopes carry the bearer token and the workspace's content: lines at info and above name
    // the frame only; the body goes to the debug log.
    frame.description = "path " + std::string(core::coding::rawValue(message.path)) + ", id " + message.id + ", " +
                        std::to_string(frame.text.size()) + " bytes";
    sendFrame(std::move(frame));
}

template void WebSocketStream::send(const socketsupport::OutgoingMessage<core::EmptyData>&);
template void WebSocketStream::send(const socketsupport::OutgoingMessage<socketsupport::MessageType::HelloData>&);
template void WebSocketStream::send(
    const socketsupport::OutgoingMessage<socketsupport::MessageType::SubscribeWorkspacesPayload>&);
template void WebSocketStream::send(const socketsupport::OutgoingMessage<socketsupport::MessageType::RoomData>&);

void WebSocketStream::sendFrame(Outgoing frame) {
    if (finished_) {
        // Receiving has ended, so this stream never opens again: keeping the frame would only
        // grow the queue.
        logger_->error("send dropped, the connection has ended: {}", frame.description);
        return;
    }
    if (!isSocketOpen_) {
        messageQueue_.push_back(std::move(frame));
        return;
    }
    logger_->info("send message: {}", frame.description);
    logger_->debug("send message body: {}", frame.text);
    const qint64 sent = socket_->sendTextMessage(QString::fromStdString(frame.text));
    if (sent != static_cast<qint64>(frame.text.size())) {
        logger_->error("sending failed: {}", runtime::redactText(socket_->errorString().toStdString()));
        return;
    }
    socket_->flush();
}

void WebSocketStream::flushQueue() {
    // Runs within the open signal, before any later send: queued frames keep their order ahead
    // of frames sent after the connection opened.
    auto queued = std::exchange(messageQueue_, {});
    for (const auto& frame : queued) {
        logger_->info("send queued message: {}", frame.description);
        logger_->debug("send queued message body: {}", frame.text);
        const qint64 sent = socket_->sendTextMessage(QString::fromStdString(frame.text));
        // The first failure ends the flush; the rest is not sent.
        if (sent != static_cast<qint64>(frame.text.size())) {
            logger_->error("sending a queued message failed ({} more not sent): {}",
                           queued.size() - static_cast<std::size_t>(&frame - queued.data()) - 1,
                           runtime::redactText(socket_->errorString().toStdString()));
            return;
        }
    }
    socket_->flush();
}

void WebSocketStream::receive(WebSocketFrame frame) {
    if (finished_) return;
    received_.push_back(std::move(frame));
    resumeReader();
}

void WebSocketStream::handleDisconnected() {
    if (finished_) return;
    if (wasOpened_) {
        const std::string line = "Web socket closed, reason: " + describeCloseReason(socket_->closeReason());
        std::cout << runtime::redactText(line) << std::endl;
    }
    isSocketOpen_ = false;
    std::string why;
    std::int64_t closeCode = 0;
    if (wasOpened_) {
        closeCode = static_cast<std::int64_t>(socket_->closeCode());
        why = "The connection closed (code " + describeCloseCode(socket_->closeCode()) + ")";
        if (!transportError_.empty()) why += ": " + transportError_;
    } else {
        why = "The connection could not be opened" + (transportError_.empty() ? "" : ": " + transportError_);
    }
    finish(std::make_exception_ptr(WebSocketReceiveError(why, closeCode, wasOpened_ ? std::nullopt : handshakeStatus_)));
}

void WebSocketStream::cancel() {
    if (finished_) return;
    isSocketOpen_ = false;
    finish(nullptr);
    context_.reset();
    if (socket_ != nullptr) {
        QWebSocket* socket = std::exchange(socket_, nullptr);
        socket->abort();
        socket->deleteLater();
    }
}

void WebSocketStream::close() {
    if (finished_) return;
    const bool wasOpen = isSocketOpen_;
    isSocketOpen_ = false;
    finish(nullptr);
    context_.reset();  // nothing of this connection reaches a reader any more
    if (socket_ == nullptr) return;
    QWebSocket* socket = std::exchange(socket_, nullptr);
    if (!wasOpen) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A normal close: what was sent goes out first. The socket goes when the peer has answered,
    // or after a few seconds without an answer.
    QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(std::chrono::seconds(5), socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->close(QWebSocketProtocol::CloseCodeNormal);
}

void WebSocketStream::finish(std::exception_ptr error) {
    finished_ = true;
    failure_ = std::move(error);
    messageQueue_.clear();
    resumeReader();
}

void WebSocketStream::resumeReader() {
    if (!reader_) return;
    // The reader runs after this signal handler has returned, from the event loop: what it does
    // with the frame cannot reach back into the socket while the socket is emitting.
    // The waiting reader holds this stream, so the stream outlives the posted resumption.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [reader = std::exchange(reader_, {})] { reader.resume(); },
        Qt::QueuedConnection);
}

}  // namespace nuvlo::store
