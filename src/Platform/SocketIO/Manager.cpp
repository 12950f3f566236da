/*
 * Shares one Engine among the sockets of several namespaces and replaces it when the connection is
 * lost. Engine callbacks arrive in the handle methods, which pass each event to the sockets that
 * want a connection, or a message to the one socket its namespace names. A loss runs through
 * handleClosed and scheduleReconnect to a timer that calls openEngine again. Socket handlers may
 * connect, leave or destroy the manager, so state is checked again after they run and
 * forEachSocket reports whether the manager still exists.
 */
#include "Platform/SocketIO/Manager.h"

#include <QCoreApplication>
#include <QTimer>

#include "NuvloCore/Coding/JSONText.h"
#include "Platform/SocketIO/Engine.h"
#include "Platform/SocketIO/PacketError.h"
#include "Platform/SocketIO/Socket.h"
#include "Platform/SocketIO/SocketLogger.h"
#include "Platform/SocketIO/SocketPacket.h"
#include "Platform/Network/TrustedAuthorities.h"
#include "Platform/Runtime/SystemClock.h"

namespace nuvlo::platform::socketio {

namespace {
constexpr std::string_view kLogType = "SocketManager";
// Once a send leaves outgoing_ with more capacity than this, the buffer is given back: a 5 MiB
// packet releases its memory, a 100 KiB one leaves it for the next packet.
constexpr std::size_t kKeptBufferBytes = 2 * 1024 * 1024;
}

std::string_view toString(SocketIOVersion version) noexcept {
    switch (version) {
        case SocketIOVersion::three: return "three";
    }
    return "three";
}

// The later initialisers read options_, as the parameter has been moved from by then. This relies
// on the header declaring options_ before clock_, tls_ and reconnector_.
Manager::Manager(const QUrl& serverURL, ManagerOptions options)
    : serverURL_(serverURL),
      options_(std::move(options)),
      clock_(options_.clock != nullptr ? *options_.clock : platform::systemClock()),
      tls_(options_.tls ? *options_.tls : platform::verifiedTLSConfiguration()),
      reconnector_(clock_, options_.reconnect, options_.random) {
    if (options_.logger) options_.logger->setLog(options_.log);
}

Manager::~Manager() {
    *alive_ = false;
    // The timer's action captures this manager, so it is cancelled before the members it would use
    // are torn down.
    reconnector_.cancel();
    engine_.reset();   // aborts the websocket, no callbacks
    sockets_.clear();  // ends pending acknowledgements as cancelled, later
}

// Each socket has its own allocation, so a returned reference stays valid when further namespaces
// are added to the map.
Socket& Manager::socket(std::string_view nsp) {
    auto found = sockets_.find(nsp);
    if (found == sockets_.end()) {
        found = sockets_.emplace(std::string(nsp), std::make_unique<Socket>(*this, std::string(nsp))).first;
    }
    return *found->second;
}

// Engine::close() gives no closed callback, so the sockets are told of the loss here. The timer
// and engine go first: a handler that connects again then finds neither and opens a new engine
// itself, which is why engine_ is checked before the last line opens one.
void Manager::reconnectNow() {
    if (!anySocketWantsConnection()) return;
    reconnector_.reset();
    closeEngine();
    logMessage("Reconnecting now");
    if (!forEachSocket([&](Socket& socket) {
            if (socket.wantsConnection()) socket.handleEngineLost("forced reconnect", true, "");
        })) {
        return;
    }
    reconnecting_ = false;
    if (!engine_ && anySocketWantsConnection()) openEngine();
}

// While an engine is opening or an attempt is scheduled there is nothing to do: handleOpened later
// reaches every socket that wants a connection.
void Manager::connectSocket(Socket& socket) {
    if (isOpen()) {
        socket.sendConnect();
    } else if (!engine_ && !reconnector_.isScheduled()) {
        openEngine();
    }
}

// The leaving socket must already have stopped wanting a connection when it calls this, or the
// connection stays up.
void Manager::socketLeft(Socket&) {
    if (anySocketWantsConnection()) return;
    logMessage("No namespace left, closing the connection");
    reconnector_.reset();
    reconnecting_ = false;
    closeEngine();
}

// A packet offered while the connection is not open is not queued; the caller learns of it from
// the false result.
bool Manager::send(const SocketPacket& packet) {
    if (!isOpen()) return false;
    outgoing_.clear();
    appendSocketPacket(outgoing_, packet);
    const std::weak_ptr<bool> alive = alive_;
    const bool sent = engine_->sendMessage(outgoing_);
    // A rare large packet does not keep its buffer for the life of the manager (which a handler
    // of a failed write may have ended).
    if (!alive.expired() && outgoing_.capacity() > kKeptBufferBytes) outgoing_ = std::string();
    return sent;
}

bool Manager::isOpen() const { return engine_ && engine_->isOpen(); }

// The application, not the manager, is the timer's context, so the action survives the manager.
// Without an application there is no event loop to wait for, and the action runs before this
// returns.
void Manager::later(std::function<void()> action) {
    if (auto* application = QCoreApplication::instance()) {
        QTimer::singleShot(0, application, std::move(action));
    } else {
        action();
    }
}

QUrl Manager::connectionURL() const {
    QUrl url = serverURL_;
    const QString scheme = url.scheme().toLower();
    // Other schemes are left as they are, and openEngine refuses all but wss.
    if (scheme == "https") url.setScheme("wss");
    // The path gets a slash at both ends: "socket.io" becomes "/socket.io/", and an empty one
    // becomes "/".
    std::string path = options_.path.empty() ? "/" : options_.path;
    if (path.front() != '/') path.insert(path.begin(), '/');
    if (path.back() != '/') path += '/';
    url.setPath(QString::fromStdString(path));
    QString query = QStringLiteral("EIO=4&transport=websocket");
    // Names and values are both encoded, so "a&b" travels as "a%26b" and cannot start another
    // parameter.
    for (const auto& [name, value] : options_.connectParams) {
        query += '&';
        query += QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(name)));
        query += '=';
        query += QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(value)));
    }
    url.setQuery(query, QUrl::StrictMode);
    url.setFragment({});
    return url;
}

void Manager::openEngine() {
    const QUrl url = connectionURL();
    // TLS only: a plain connection would carry the credentials of the query in the clear.
    if (!url.isValid() || url.scheme() != "wss" || url.host().isEmpty()) {
        // No retry is scheduled, since the same URL would fail again.
        forEachSocket([](Socket& socket) {
            if (socket.wantsConnection()) socket.handleEngineLost("invalid url", false, "Invalid server URL");
        });
        return;
    }
    Engine::Callbacks callbacks;
    callbacks.transportOpened = [this] { handleTransportOpened(); };
    callbacks.opened = [this](const EngineHandshake&) { handleOpened(); };
    callbacks.message = [this](std::string_view data) { handleMessage(data); };
    callbacks.pinged = [this] { handlePinged(); };
    // The strings are taken by value, so the references handleClosed works with outlive the engine
    // it destroys.
    callbacks.closed = [this](std::string reason, std::string error) { handleClosed(reason, error); };
    engine_ = std::make_unique<Engine>(clock_, options_.logger.get(), std::move(callbacks));
    logMessage("Connecting");
    engine_->open(url, tls_, options_.openTimeout);
}

void Manager::handleTransportOpened() {
    forEachSocket([](Socket& socket) {
        if (socket.wantsConnection()) socket.handleTransportOpened();
    });
}

// Only the server's open packet restarts the count of attempts. A server that accepts websockets
// but never completes the handshake therefore still meets growing waits.
void Manager::handleOpened() {
    reconnector_.reset();
    reconnecting_ = false;
    forEachSocket([](Socket& socket) {
        if (socket.wantsConnection()) socket.handleEngineOpened();
    });
}

void Manager::handleMessage(std::string_view data) {
    SocketPacket packet;
    try {
        packet = decodeSocketPacket(data);
    } catch (const PacketError& error) {
        if (options_.logger) {
            options_.logger->logErrorMessage(
                [&] { return std::string("Dropping the connection: ") + error.what(); }, kLogType);
        }
        // close() suppresses the closed callback, so handleClosed is called by hand to take the
        // usual path of loss and reconnection.
        engine_->close();
        handleClosed("parse error", error.what());
        return;
    }
    auto found = sockets_.find(packet.nsp);
    if (found == sockets_.end()) return;
    found->second->handlePacket(packet);
}

void Manager::handlePinged() {
    forEachSocket([](Socket& socket) {
        if (socket.wantsConnection()) socket.handlePing();
    });
}

void Manager::handleClosed(const std::string& reason, const std::string& error) {
    // Read before the engine goes. A decoded handshake has a non-empty sid, so this tells a lost
    // session from an attempt that never opened.
    const bool wasOpen = engine_ && engine_->handshake().sid.size() > 0;
    engine_.reset();
    const std::weak_ptr<bool> alive = alive_;
    // Asked before the sockets hear of the loss and again afterwards, because their handlers may
    // change the answer.
    const bool reconnect = options_.reconnects && anySocketWantsConnection();
    if (!forEachSocket([&](Socket& socket) {
            if (socket.wantsConnection()) socket.handleEngineLost(reason, wasOpen, error);
        })) {
        return;
    }
    if (!reconnect || !anySocketWantsConnection()) return;
    // Sockets hear handleReconnect once per series: three failed attempts in a row give one such
    // call and three of handleReconnectAttempt.
    if (!reconnecting_) {
        reconnecting_ = true;
        if (!forEachSocket([&](Socket& socket) {
                if (socket.wantsConnection()) socket.handleReconnect(reason);
            })) {
            return;
        }
    }
    scheduleReconnect();
}

void Manager::scheduleReconnect() {
    if (reconnector_.isScheduled() || engine_) return;
    const bool armed = reconnector_.schedule([this] {
        if (!anySocketWantsConnection()) {
            reconnecting_ = false;
            return;
        }
        // schedule() has already counted this attempt, so the first one is reported as 1.
        const int attempt = reconnector_.attempts();
        if (!forEachSocket([&](Socket& socket) {
                if (socket.wantsConnection()) socket.handleReconnectAttempt(attempt);
            })) {
            return;
        }
        if (!engine_ && anySocketWantsConnection()) openEngine();
    });
    if (armed) {
        if (options_.logger) {
            options_.logger->logMessage([delay = reconnector_.lastDelay().count()] {
                return "Reconnecting in " + std::to_string(delay) + " ms";
            }, kLogType);
        }
        return;
    }
    reconnecting_ = false;
    forEachSocket([](Socket& socket) {
        if (socket.wantsConnection()) socket.handleGaveUp();
    });
}

void Manager::closeEngine() {
    if (!engine_) return;
    engine_->close();
    engine_.reset();
}

bool Manager::anySocketWantsConnection() const {
    for (const auto& [nsp, socket] : sockets_) {
        if (socket->wantsConnection()) return true;
    }
    return false;
}

// Walks a copy of the names and looks each one up again, since an action may add sockets to the
// map; those are not visited. After false the caller must not touch any member.
bool Manager::forEachSocket(const std::function<void(Socket&)>& action) {
    const std::weak_ptr<bool> alive = alive_;
    std::vector<std::string> names;
    names.reserve(sockets_.size());
    for (const auto& [nsp, socket] : sockets_) names.push_back(nsp);
    for (const auto& name : names) {
        auto found = sockets_.find(name);
        if (found == sockets_.end()) continue;
        action(*found->second);
        if (alive.expired()) return false;
    }
    return true;
}

void Manager::logMessage(std::string text) const {
    if (options_.logger) options_.logger->logMessage([&] { return text; }, kLogType);
}

}  // namespace nuvlo::platform::socketio
