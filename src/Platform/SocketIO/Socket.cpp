#include "Platform/SocketIO/Socket.h"

#include <boost/json/string.hpp>

#include <utility>

#include "NuvloCore/Coding/JSONText.h"
#include "NuvloRuntime/Redaction.h"
#include "Platform/SocketIO/Manager.h"
#include "Platform/SocketIO/SocketLogger.h"
#include "Platform/SocketIO/SocketPacket.h"

namespace nuvlo::platform::socketio {

namespace json = boost::json;

namespace {
constexpr std::string_view kLogType = "SocketClient";

json::array textItem(std::string_view text) { return json::array{json::string(text)}; }
}  // namespace

std::string_view toString(SocketStatus status) noexcept {
    switch (status) {
        case SocketStatus::notConnected: return "notConnected";
        case SocketStatus::disconnected: return "disconnected";
        case SocketStatus::connecting: return "connecting";
        case SocketStatus::connected: return "connected";
    }
    return "notConnected";
}

Socket::Socket(Manager& manager, std::string nsp) : manager_(manager), nsp_(std::move(nsp)) {}

Socket::~Socket() {
    *alive_ = false;
    // Whoever waits for an acknowledgement learns that none will come.
    ackTimer_.cancel();
    for (auto& [id, pending] : pendingAcks_) {
        Manager::later([callback = std::move(pending.callback)] { callback({AckResult::Outcome::cancelled, {}}); });
    }
}

void Socket::on(ClientEvent event, Handler handler) { clientHandlers_.emplace_back(event, std::move(handler)); }

void Socket::on(const std::string& event, Handler handler) { eventHandlers_[event].push_back(std::move(handler)); }

void Socket::connect(std::optional<json::object> auth) {
    if (wantsConnection()) return;
    auth_ = std::move(auth);
    const std::weak_ptr<bool> alive = alive_;
    setStatus(SocketStatus::connecting);
    if (alive.expired()) return;
    manager_.connectSocket(*this);
}

void Socket::disconnect() {
    if (!wantsConnection()) return;
    const bool wasConnected = status_ == SocketStatus::connected;
    if (wasConnected) manager_.send(SocketPacket{SocketPacketType::disconnect, nsp_, std::nullopt, nullptr});
    sid_.clear();
    const std::weak_ptr<bool> alive = alive_;
    setStatus(SocketStatus::disconnected);
    if (alive.expired()) return;
    if (!fire(ClientEvent::disconnect, textItem("io client disconnect"))) return;
    manager_.socketLeft(*this);
}

void Socket::emitEvent(const std::string& event, json::array items) {
    if (status_ != SocketStatus::connected) {
        fire(ClientEvent::error, textItem("Tried emitting when not connected"));
        return;
    }
    items.insert(items.begin(), json::string(event));
    manager_.send(SocketPacket{SocketPacketType::event, nsp_, std::nullopt, std::move(items)});
}

void Socket::emitWithAck(const std::string& event, json::array items, runtime::Duration timeout, AckCallback callback) {
    const std::int64_t id = nextAckID_;
    nextAckID_ = nextAckID_ >= kMaxAckID ? 0 : nextAckID_ + 1;
    pendingAcks_[id] = PendingAck{std::move(callback), manager_.clock().now() + timeout};
    armAckTimer();
    if (status_ == SocketStatus::connecting) {
        // A reconnection is under way: the emission goes out once it connects, unless its
        // acknowledgement times out first.
        items.insert(items.begin(), json::string(event));
        waiting_.push_back(SocketPacket{SocketPacketType::event, nsp_, id, std::move(items)});
        return;
    }
    if (status_ != SocketStatus::connected) {
        fire(ClientEvent::error, textItem("Tried emitting when not connected"));
        return;
    }
    if (auto* logger = manager_.logger()) {
        logger->logMessage([&event, id] { return "Emitting " + event + " with acknowledgement " + std::to_string(id); },
                           kLogType);
    }
    items.insert(items.begin(), json::string(event));
    manager_.send(SocketPacket{SocketPacketType::event, nsp_, id, std::move(items)});
}

void Socket::handlePacket(SocketPacket& packet) {
    switch (packet.type) {
        case SocketPacketType::connect: {
            if (status_ != SocketStatus::connecting) return;
            const auto* object = packet.data.if_object();
            const auto* sid = object ? object->if_contains("sid") : nullptr;
            sid_ = sid && sid->is_string() ? std::string(sid->get_string()) : std::string();
            const std::weak_ptr<bool> alive = alive_;
            setStatus(SocketStatus::connected);
            if (alive.expired()) return;
            if (!fire(ClientEvent::connect, textItem(nsp_))) return;
            flushWaiting();
            return;
        }
        case SocketPacketType::connectError: {
            if (!wantsConnection()) return;
            std::string message = "Connection refused";
            if (packet.data.is_string()) {
                message = std::string(packet.data.get_string());
            } else if (const auto* object = packet.data.if_object()) {
                if (const auto* text = object->if_contains("message"); text && text->is_string()) {
                    message = std::string(text->get_string());
                }
            }
            // The server's words reach the log and the owner: a bounded part of them.
            message = runtime::cutText(message);
            // A refusal is the server's answer, not a lost connection: the manager does not
            // reconnect; the owner decides whether the refusal is worth another try.
            sid_.clear();
            const std::weak_ptr<bool> alive = alive_;
            setStatus(SocketStatus::disconnected);
            if (alive.expired()) return;
            if (!fire(ClientEvent::error, textItem(message))) return;
            // Told apart from the transport's errors: the server's own refusal and its reason.
            if (!fire(ClientEvent::connectError, textItem(message))) return;
            manager_.socketLeft(*this);
            return;
        }
        case SocketPacketType::disconnect: {
            if (!wantsConnection()) return;
            sid_.clear();
            const std::weak_ptr<bool> alive = alive_;
            setStatus(SocketStatus::disconnected);
            if (alive.expired()) return;
            if (!fire(ClientEvent::disconnect, textItem("io server disconnect"))) return;
            manager_.socketLeft(*this);
            return;
        }
        case SocketPacketType::event: {
            if (status_ != SocketStatus::connected) return;
            auto& items = packet.data.get_array();
            const std::string name(items.front().get_string());
            items.erase(items.begin());
            fireEvent(name, items);
            return;
        }
        case SocketPacketType::ack: {
            auto node = pendingAcks_.extract(*packet.id);
            if (node.empty()) return;  // late (timed out) or unknown: ignored
            node.mapped().callback({AckResult::Outcome::acknowledged, std::move(packet.data.get_array())});
            return;
        }
        case SocketPacketType::binaryEvent:
        case SocketPacketType::binaryAck:
            return;
    }
}

void Socket::armAckTimer() {
    if (pendingAcks_.empty()) return;
    auto earliest = pendingAcks_.begin()->second.deadline;
    for (const auto& [id, pending] : pendingAcks_) earliest = std::min(earliest, pending.deadline);
    if (ackTimerDue_ && *ackTimerDue_ <= earliest) return;
    ackTimerDue_ = earliest;
    const auto delay = std::chrono::ceil<runtime::Duration>(earliest - manager_.clock().now());
    ackTimer_ = manager_.clock().schedule(delay, [this] {
        ackTimerDue_.reset();
        expireAcks();
    });
}

void Socket::expireAcks() {
    const auto now = manager_.clock().now();
    std::vector<std::pair<std::int64_t, AckCallback>> expired;
    for (auto it = pendingAcks_.begin(); it != pendingAcks_.end();) {
        if (it->second.deadline <= now) {
            // An emission still waiting for the connection is not sent after its time-out.
            std::erase_if(waiting_, [id = it->first](const SocketPacket& packet) { return packet.id == id; });
            expired.emplace_back(it->first, std::move(it->second.callback));
            it = pendingAcks_.erase(it);
        } else {
            ++it;
        }
    }
    armAckTimer();
    const std::weak_ptr<bool> alive = alive_;
    for (auto& [id, callback] : expired) {
        if (auto* logger = alive.expired() ? nullptr : manager_.logger()) {
            logger->logMessage([id = id] { return "Acknowledgement " + std::to_string(id) + " timed out"; }, kLogType);
        }
        // Each callback runs even if an earlier one released this socket.
        callback({AckResult::Outcome::timedOut, json::array{json::string("NO ACK")}});
    }
}

void Socket::handleTransportOpened() { fire(ClientEvent::websocketUpgrade, textItem("websocket")); }

void Socket::handleEngineOpened() { sendConnect(); }

void Socket::handleEngineLost(const std::string& reason, bool wasOpen, const std::string& error) {
    const bool wasConnected = status_ == SocketStatus::connected;
    sid_.clear();
    const std::weak_ptr<bool> alive = alive_;
    if (wasConnected) {
        setStatus(SocketStatus::connecting);
        if (alive.expired()) return;
        fire(ClientEvent::disconnect, textItem(reason));
    } else if (!wasOpen || !error.empty()) {
        fire(ClientEvent::error, textItem(error.empty() ? reason : error));
    }
}

void Socket::handlePing() {
    if (!fire(ClientEvent::ping, {})) return;
    fire(ClientEvent::pong, {});
}

void Socket::handleReconnect(const std::string& reason) { fire(ClientEvent::reconnect, textItem(reason)); }

void Socket::handleReconnectAttempt(int attempt) { fire(ClientEvent::reconnectAttempt, json::array{attempt}); }

void Socket::handleGaveUp() {
    const std::weak_ptr<bool> alive = alive_;
    setStatus(SocketStatus::disconnected);
    if (alive.expired()) return;
    fire(ClientEvent::error, textItem("Reconnection attempts exhausted"));
}

void Socket::flushWaiting() {
    auto waiting = std::exchange(waiting_, {});
    for (auto& packet : waiting) {
        if (status_ != SocketStatus::connected) return;
        if (packet.id && !pendingAcks_.contains(*packet.id)) continue;
        manager_.send(packet);
    }
}

void Socket::sendConnect() {
    SocketPacket packet{SocketPacketType::connect, nsp_, std::nullopt, nullptr};
    if (auth_) packet.data = *auth_;
    manager_.send(packet);
}

void Socket::setStatus(SocketStatus status) {
    if (status_ == status) return;
    status_ = status;
    // Emissions wait only while the socket is (re)connecting; they end at their time-outs.
    if (status == SocketStatus::disconnected || status == SocketStatus::notConnected) waiting_.clear();
    fire(ClientEvent::statusChange, textItem(toString(status)));
}

bool Socket::fire(ClientEvent event, json::array data) {
    const std::weak_ptr<bool> alive = alive_;
    std::vector<Handler> handlers;
    for (const auto& [candidate, handler] : clientHandlers_) {
        if (candidate == event) handlers.push_back(handler);
    }
    for (const auto& handler : handlers) {
        handler(data);
        if (alive.expired()) return false;
    }
    return true;
}

void Socket::fireEvent(const std::string& name, const json::array& items) {
    auto found = eventHandlers_.find(name);
    if (found == eventHandlers_.end()) return;
    const std::weak_ptr<bool> alive = alive_;
    const auto handlers = found->second;
    for (const auto& handler : handlers) {
        handler(items);
        if (alive.expired()) return;
    }
}

}  // namespace nuvlo::platform::socketio
