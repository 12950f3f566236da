#include "Platform/LocalSocket/InstanceServer.h"

#include <QFile>
#include <QLocalSocket>
#include <QObject>
#include <QSocketNotifier>

#include <spdlog/logger.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "NuvloCore/Coding/DecodingError.h"
#include "NuvloRuntime/Clock.h"
#include "NuvloRuntime/Logging.h"
#include "Platform/LocalSocket/RuntimeDirectory.h"
#include "Platform/LocalSocket/SingleInstanceError.h"

namespace nuvlo::platform {

namespace {

const std::shared_ptr<spdlog::logger>& log() {
    static const auto logger = runtime::logger("SingleInstance");
    return logger;
}

[[noreturn]] void listenFailed(const QString& path, const char* step, int error) {
    throw SingleInstanceError(SingleInstanceError::Kind::listenFailed,
                              "Cannot listen at " + path.toStdString() + ": " + step + ": " + std::strerror(error));
}

// Bytes the peer has sent that nobody has read yet.
bool hasUnreadBytes(int descriptor) {
    int unread = 0;
    return descriptor >= 0 && ::ioctl(descriptor, FIONREAD, &unread) == 0 && unread > 0;
}

}  // namespace

struct InstanceServer::Connection {
    InstanceFrameReader reader;
    std::uint64_t order = 0;  // lower: accepted earlier
    runtime::TimerHandle deadline;
    runtime::TimerHandle idle;
    bool spoke = false;  // has sent a byte: no longer held to the idle limit
    bool finished = false;
};

InstanceServer::InstanceServer(const QString& socketPath, uid_t trustedUser, runtime::Clock& clock,
                               std::chrono::milliseconds readLimit, std::chrono::milliseconds idleLimit)
    : socketPath_(socketPath),
      trustedUser_(trustedUser),
      clock_(clock),
      readLimit_(readLimit),
      idleLimit_(idleLimit),
      context_(std::make_unique<QObject>()),
      handler_(std::make_shared<Handler>()),
      refusals_(clock, [](int heldBack) {
          log()->error("Refused connections or messages on the instance socket {}",
                       runtime::DumpRateLimiter::heldBackText(heldBack, "refusals"));
      }) {
    const QByteArray path = QFile::encodeName(socketPath_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
        listenFailed(socketPath_, "the path", ENAMETOOLONG);
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0) listenFailed(socketPath_, "socket", errno);
    ::unlink(path.constData());
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(listener_);
        listenFailed(socketPath_, "bind", error);
    }
    // Only this user may connect (the folder is private too; the peer is checked on each connection).
    if (::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(listener_, static_cast<int>(kMaxClients) * 2) != 0) {
        const int error = errno;
        ::close(listener_);
        ::unlink(path.constData());
        listenFailed(socketPath_, "listen", error);
    }
    notifier_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, context_.get(), [this] { accept(); });
}

InstanceServer::~InstanceServer() {
    notifier_.reset();
    // The sockets are children of the context; forget them before it deletes them.
    for (auto& [socket, connection] : connections_) QObject::disconnect(socket, nullptr, nullptr, nullptr);
    connections_.clear();
    context_.reset();
    ::close(listener_);
    ::unlink(QFile::encodeName(socketPath_).constData());
}

void InstanceServer::setHandler(Handler handler) { *handler_ = std::move(handler); }

void InstanceServer::accept() {
    for (;;) {
        if (connections_.size() >= kMaxClients) {
            if (!connectionWaiting()) return;
            if (!closeOldestSilent()) {
                // Every open connection is sending its message: the next waits its turn in the
                // listen queue, and accepting resumes as one is done.
                notifier_->setEnabled(false);
                waitingForRoom_ = true;
                return;
            }
        }
        const int descriptor = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor >= 0) {
            take(descriptor);
            continue;
        }
        const int error = errno;
        if (error == EINTR || error == ECONNABORTED) continue;  // that one connection is gone
        if (error != EAGAIN && error != EWOULDBLOCK) pauseAccepting(error);
        return;
    }
}

bool InstanceServer::connectionWaiting() const {
    pollfd listener{listener_, POLLIN, 0};
    return ::poll(&listener, 1, 0) > 0 && (listener.revents & POLLIN) != 0;
}

// The silent connection that has waited longest makes room: a later start sends its message at
// once, so the connections a flood keeps open are the old silent ones. One whose message has
// arrived but is not read yet is not silent.
bool InstanceServer::closeOldestSilent() {
    QLocalSocket* oldest = nullptr;
    std::uint64_t oldestOrder = 0;
    for (auto& [socket, connection] : connections_) {
        if (connection->finished) continue;
        if (!connection->spoke && hasUnreadBytes(static_cast<int>(socket->socketDescriptor()))) {
            connection->spoke = true;
            connection->idle.cancel();
        }
        if (connection->spoke) continue;
        if (oldest == nullptr || connection->order < oldestOrder) {
            oldest = socket;
            oldestOrder = connection->order;
        }
    }
    if (oldest == nullptr) return false;
    if (const auto heldBack = refusals_.admit()) {
        log()->error("Too many connections to the instance socket at once; closing the oldest silent one{}",
                     *heldBack > 0 ? " " + runtime::DumpRateLimiter::heldBackText(*heldBack, "refusals") : "");
    }
    // Closed without an answer: an honest start takes that as "try again".
    close(oldest);
    return true;
}

// Out of descriptors or memory: the waiting connection stays queued and the listener would wake
// again at once, so accepting rests a moment instead of spinning. It never stops listening.
void InstanceServer::pauseAccepting(int error) {
    log()->error("Could not accept a connection on the instance socket ({}); trying again shortly", std::strerror(error));
    notifier_->setEnabled(false);
    acceptRetry_ = clock_.schedule(kAcceptRetryDelay, [this] {
        notifier_->setEnabled(true);
        accept();
    });
}

void InstanceServer::take(int descriptor) {
    const auto peer = peerUserID(descriptor);
    if (!peer || *peer != trustedUser_) {
        if (const auto heldBack = refusals_.admit()) {
            log()->error("Refused a connection to the instance socket from user {}{}",
                         peer ? std::to_string(*peer) : std::string("unknown"),
                         *heldBack > 0 ? " " + runtime::DumpRateLimiter::heldBackText(*heldBack, "refusals") : "");
        }
        ::close(descriptor);
        return;
    }
    const bool spoke = hasUnreadBytes(descriptor);
    auto* socket = new QLocalSocket(context_.get());
    if (!socket->setSocketDescriptor(descriptor, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    auto connection = std::make_unique<Connection>();
    connection->order = ++accepted_;
    connection->spoke = spoke;
    connection->deadline = clock_.schedule(readLimit_, [this, socket] {
        finish(socket, false, "the message did not arrive in time");
    });
    connections_.emplace(socket, std::move(connection));
    if (!spoke) armIdleTimer(socket);
    QObject::connect(socket, &QLocalSocket::readyRead, context_.get(), [this, socket] { read(socket); });
    QObject::connect(socket, &QLocalSocket::disconnected, context_.get(), [this, socket] { close(socket); });
    if (socket->bytesAvailable() > 0) read(socket);
}

void InstanceServer::armIdleTimer(QLocalSocket* socket) {
    const auto found = connections_.find(socket);
    if (found == connections_.end()) return;
    found->second->idle = clock_.schedule(idleLimit_, [this, socket] {
        finish(socket, false, "the connection stayed silent");
    });
}

void InstanceServer::read(QLocalSocket* socket) {
    const auto found = connections_.find(socket);
    if (found == connections_.end() || found->second->finished) return;
    Connection& connection = *found->second;
    const QByteArray bytes = socket->readAll();
    if (!bytes.isEmpty() && !connection.spoke) {
        // Honest starts send their message in one write; a slow one is still sending it.
        connection.spoke = true;
        connection.idle.cancel();
    }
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
        context_.get(),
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
    found->second->idle.cancel();
    if (!accepted) {
        if (const auto heldBack = refusals_.admit()) {
            log()->error("Refused a message on the instance socket: {}{}", reason,
                         *heldBack > 0 ? " " + runtime::DumpRateLimiter::heldBackText(*heldBack, "refusals") : "");
        }
    }
    const std::string reply = encodeInstanceFrame(InstanceReply{kInstanceMessageVersion, accepted});
    socket->write(reply.data(), static_cast<qint64>(reply.size()));
    socket->flush();
    // The answer is a few bytes and fits the socket's buffer: the connection closes now, so a
    // peer that never reads cannot hold it open.
    close(socket);
}

void InstanceServer::close(QLocalSocket* socket) {
    const auto found = connections_.find(socket);
    if (found == connections_.end()) return;
    connections_.erase(found);
    QObject::disconnect(socket, nullptr, context_.get(), nullptr);
    socket->abort();
    socket->deleteLater();
    if (waitingForRoom_) {
        // The notifier reports the connections still queued on the next turn of the event loop.
        waitingForRoom_ = false;
        notifier_->setEnabled(true);
    }
}

}  // namespace nuvlo::platform
