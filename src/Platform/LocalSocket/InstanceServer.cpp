#include "Platform/LocalSocket/InstanceServer.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <spdlog/logger.h>

#include "NuvloCore/Coding/DecodingError.h"
#include "Platform/LocalSocket/RuntimeDirectory.h"
#include "Platform/LocalSocket/SingleInstanceError.h"
#include "NuvloRuntime/Clock.h"
#include "NuvloRuntime/Logging.h"

namespace nuvlo::platform {

namespace {

const std::shared_ptr<spdlog::logger>& log() {
    static const auto logger = runtime::logger("SingleInstance");
    return logger;
}

}  // namespace

struct InstanceServer::Connection {
    InstanceFrameReader reader;
    runtime::TimerHandle deadline;
    bool finished = false;
};

InstanceServer::InstanceServer(const QString& socketPath, uid_t trustedUser, runtime::Clock& clock,
                               std::chrono::milliseconds readLimit)
    : socketPath_(socketPath),
      trustedUser_(trustedUser),
      clock_(clock),
      readLimit_(readLimit),
      server_(std::make_unique<QLocalServer>()),
      handler_(std::make_shared<Handler>()) {
    QLocalServer::removeServer(socketPath_);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        throw SingleInstanceError(SingleInstanceError::Kind::listenFailed,
                                  "Cannot listen at " + socketPath_.toStdString() + ": " +
                                      server_->errorString().toStdString());
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { accept(); });
}

InstanceServer::~InstanceServer() {
    // The sockets are children of the server; forget them before it deletes them.
    for (auto& [socket, connection] : connections_) QObject::disconnect(socket, nullptr, nullptr, nullptr);
    connections_.clear();
    server_->close();
}

void InstanceServer::setHandler(Handler handler) { *handler_ = std::move(handler); }

void InstanceServer::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        const auto peer = peerUserID(socket->socketDescriptor());
        if (!peer || *peer != trustedUser_) {
            log()->error("Refused a connection to the instance socket from user {}",
                         peer ? std::to_string(*peer) : std::string("unknown"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->deadline = clock_.schedule(readLimit_, [this, socket] {
            finish(socket, false, "the message did not arrive in time");
        });
        connections_.emplace(socket, std::move(connection));
        QObject::connect(socket, &QLocalSocket::readyRead, server_.get(), [this, socket] { read(socket); });
        QObject::connect(socket, &QLocalSocket::disconnected, server_.get(), [this, socket] {
            connections_.erase(socket);
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0) read(socket);
    }
}

void InstanceServer::read(QLocalSocket* socket) {
    const auto found = connections_.find(socket);
    if (found == connections_.end() || found->second->finished) return;
    Connection& connection = *found->second;
    const QByteArray bytes = socket->readAll();
    switch (connection.reader.append(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        case InstanceFrameReader::State::incomplete: return;
        case InstanceFrameReader::State::tooLarge: return finish(socket, false, "the message is larger than allowed");
        case InstanceFrameReader::State::complete: break;
    }
    InstanceMessage message;
    try {
        message = decodeInstanceMessage(connection.reader.payload());
    } catch (const core::coding::DecodingError&) {
        // The error's text may quote the message, which may hold a sign-in token.
        return finish(socket, false, "the message is malformed");
    }
    finish(socket, true, nullptr);
    log()->info("Received {} argument(s) from another start of the program", message.arguments.size());
    // Later, so the handler may take down this server; dropped if the server goes first.
    QMetaObject::invokeMethod(
        server_.get(),
        [handler = handler_, message = std::move(message)]() mutable {
            if (*handler) (*handler)(std::move(message));
        },
        Qt::QueuedConnection);
}

void InstanceServer::finish(QLocalSocket* socket, bool accepted, const char* reason) {
    const auto found = connections_.find(socket);
    if (found == connections_.end() || found->second->finished) return;
    found->second->finished = true;
    found->second->deadline.cancel();
    if (!accepted) log()->error("Refused a message on the instance socket: {}", reason);
    const std::string reply = encodeInstanceFrame(InstanceReply{kInstanceMessageVersion, accepted});
    socket->write(reply.data(), static_cast<qint64>(reply.size()));
    socket->flush();
    socket->disconnectFromServer();
}

}  // namespace nuvlo::platform
