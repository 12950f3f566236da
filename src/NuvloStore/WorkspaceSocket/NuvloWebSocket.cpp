#include "NuvloStore/WorkspaceSocket/NuvloWebSocket.h"

#include <QUrl>

#include <spdlog/logger.h>

#include <algorithm>
#include <chrono>

#include "NuvloCore/NuvloEnv.h"
#include "NuvloSocketSupport/NuvloSocketMessageHandler.h"
#include "NuvloStore/WorkspaceSocket/WebSocketStream.h"
#include "Platform/Network/TrustedAuthorities.h"
#include "Platform/SocketIO/ReconnectBackoff.h"
#include "Platform/Runtime/SystemClock.h"
#include "NuvloRuntime/Logging.h"

namespace nuvlo::store {

namespace {

using socketsupport::RoomStatus;
using RoomData = socketsupport::MessageType::RoomData;

constexpr std::string_view kRoomPrefix = "workspace:";
// How long a new connection may take to be acknowledged before the first settings are known.
constexpr std::int64_t kFirstLifeInterval = 30;

// An interval of the service as a timer duration. The service's settings are outside input: a
// zero or negative interval would fire without pause, and a huge one would overflow the timer.
runtime::Duration seconds(std::int64_t interval) {
    constexpr std::int64_t kShortest = 1;
    constexpr std::int64_t kLongest = 24 * 60 * 60;
    return std::chrono::seconds(std::clamp(interval, kShortest, kLongest));
}

// The last of the non-empty parts of `text` between ':' separators ("workspace:w1" gives "w1").
std::optional<std::string> lastRoomIDPart(const std::string& text) {
    std::optional<std::string> last;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(':', start), text.size());
        if (end > start) last = text.substr(start, end - start);
        start = end + 1;
    }
    return last;
}

}  // namespace

void NuvloWebSocket::Timers::stopAll() {
    for (runtime::TimerHandle* timer : {&helloInterval, &deadCountdown, &ping, &roomHello, &roomDead}) timer->cancel();
}

NuvloWebSocket::NuvloWebSocket(MessageHandler handler) : NuvloWebSocket(std::move(handler), Settings{}) {}

NuvloWebSocket::NuvloWebSocket(MessageHandler handler, Settings settings)
    : onMessage(std::move(handler)),
      settings_(std::move(settings)),
      clock_(settings_.clock != nullptr ? *settings_.clock : platform::systemClock()),
      logger_(runtime::logger("NuvloWebSocket")),
      binaryFrames_(clock_,
                    [logger = logger_](int heldBack) {
                        logger->error("Ignoring binary frames {}", runtime::DumpRateLimiter::heldBackText(heldBack));
                    }),
      invalidConnectData_(clock_, [logger = logger_](int heldBack) {
          logger->error("Connect acknowledgements with invalid data {}", runtime::DumpRateLimiter::heldBackText(heldBack));
      }) {
    if (!settings_.wsDomain) settings_.wsDomain = [] { return core::NuvloEnv::wsDomain(); };
    if (!settings_.makeStream) {
        settings_.makeStream = [](const QUrl& url) {
            return std::make_shared<WebSocketStream>(url, platform::verifiedTLSConfiguration());
        };
    }
    if (settings_.messageHandler == nullptr) {
        ownHandler_ = std::make_unique<socketsupport::NuvloSocketMessageHandler>(clock_);
        settings_.messageHandler = ownHandler_.get();
    }
    if (!settings_.random) settings_.random = platform::socketio::randomUnit;
}

NuvloWebSocket::~NuvloWebSocket() {
    alive_.reset();
    // The receive loops hold their streams; ending the streams lets the loops finish.
    for (const auto& started : startedStreams_) {
        if (auto stream = started.lock()) stream->cancel();
    }
}

void NuvloWebSocket::initSocket(const std::string& token, const std::string& userID) {
    // A fresh start: what the owner wanted of an earlier connection is not asked again.
    forgetWanted();
    active_ = true;
    failedAttempts_ = 0;
    startConnection(token, userID);
}

void NuvloWebSocket::forgetWanted() {
    workspaceID_.reset();
    memberID_.reset();
    subscription_.reset();
}

void NuvloWebSocket::startConnection(const std::string& token, const std::string& userID) {
    token_ = token;
    userID_ = userID;
    // One connection at a time: the previous one ends here, so none of its frames is applied
    // after the new one has started.
    lifeCountdown_.cancel();
    reconnectTimer_.cancel();
    lastAttempt_ = clock_.now();
    if (stream_) stream_->close();
    // The token goes into the query as a value: a JWT passes unchanged, and a character that
    // would end or split the value is escaped.
    const QString link = QString::fromStdString("wss://" + settings_.wsDomain() + "?authToken=Bearer%20") +
                         QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(token)));
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        logger_->error("Not connecting: the websocket host does not form a valid link");
        return;
    }
    stream_ = settings_.makeStream(url);
    ++connectionSerial_;
    std::erase_if(startedStreams_, [](const auto& started) { return started.expired(); });
    startedStreams_.push_back(stream_);
    // Until the connection is acknowledged: the dead interval of the last settings, if any.
    armLifeCountdown(seconds(configs_ ? configs_->deadInterval : kFirstLifeInterval));
    // Runs on its own until its connection ends.
    [[maybe_unused]] auto loop = receive(stream_);
}

void NuvloWebSocket::armLifeCountdown(runtime::Duration interval) {
    lifeCountdown_ = clock_.schedule(interval, [this] {
        logger_->error("No acknowledgement from the websocket service in time; connecting again");
        scheduleReconnect();
    });
}

void NuvloWebSocket::scheduleReconnect() {
    // One attempt at a time: an attempt already waiting is not pushed further away.
    if (!active_ || reconnectTimer_) return;
    lifeCountdown_.cancel();
    // The waits double from a second up to a minute, each spread by half of itself either way.
    constexpr std::chrono::milliseconds kFirstWait{1'000};
    constexpr std::chrono::milliseconds kLongestWait{60'000};
    const int attempt = std::min(failedAttempts_++, 16);
    const double spread = std::clamp(settings_.random(), 0.0, 1.0);
    const auto base = std::min<std::chrono::milliseconds>(kLongestWait, kFirstWait * (std::int64_t{1} << attempt));
    const auto wait = std::min<std::chrono::milliseconds>(
        kLongestWait, std::chrono::milliseconds(static_cast<std::int64_t>(static_cast<double>(base.count()) * (0.5 + spread))));
    // The time since the previous attempt counts towards the wait.
    const auto due = lastAttempt_ ? *lastAttempt_ + wait : clock_.now();
    const auto now = clock_.now();
    if (due <= now) {
        reconnect();
        return;
    }
    reconnectTimer_ = clock_.schedule(std::chrono::ceil<runtime::Duration>(due - now), [this] {
        reconnectTimer_ = {};
        reconnect();
    });
}

void NuvloWebSocket::reconnectNow() {
    if (!active_) return;
    failedAttempts_ = 0;
    reconnect();
}

void NuvloWebSocket::reconnect() {
    // The owner's wishes (subscription, room) outlive the connection: the next one is asked for
    // them again once acknowledged, however many attempts it takes.
    endConnection();
    if (!token_ || !userID_) return;
    const std::string token = *token_;
    const std::string userID = *userID_;
    startConnection(token, userID);
}

QCoro::Task<void> NuvloWebSocket::receive(std::shared_ptr<WebSocketStream> stream) {
    const std::weak_ptr<int> alive = alive_;
    const auto logger = logger_;
    // Queued in the stream until the connection opens: the first envelope of every connection.
    socketsupport::withEnvelope(MessageType::connect(), token_, [&](const auto& message) { stream->send(message); });
    stream->start();
    while (true) {
        std::optional<WebSocketFrame> frame;
        try {
            auto next = stream->next();
            frame = co_await next;
        } catch (const WebSocketReceiveError& error) {
            runtime::logError(*logger, error);
            // The current connection ended by itself: the next one follows after the back-off.
            if (!alive.expired() && stream == stream_) scheduleReconnect();
            co_return;
        }
        // A replaced or closed connection ends its loop: its frames are never applied.
        if (!frame || alive.expired() || stream != stream_) co_return;
        if (frame->kind == WebSocketFrame::Kind::binary) {
            if (const auto heldBack = binaryFrames_.admit()) {
                logger->error("{}", runtime::DumpRateLimiter::shown(
                                        "Ignoring a binary frame of " + std::to_string(frame->data.size()) + " bytes", *heldBack));
            }
            continue;
        }
        // The owner's handler may end this client; the next turn checks before touching it.
        dispatch(frame->data);
    }
}

void NuvloWebSocket::dispatch(const std::string& text) {
    settings_.messageHandler->handleMessage(text, [this](const IncomingMessageType& message) { handleEvent(message); });
}

void NuvloWebSocket::handleEvent(const IncomingMessageType& message) {
    if (const auto* success = std::get_if<IncomingMessageType::ConnectSuccess>(&message.value)) {
        handleConnectSuccess(*success);
    } else if (const auto* hello = std::get_if<IncomingMessageType::HelloAck>(&message.value)) {
        if (hello->message.data) handleHelloAck();
    } else if (const auto* room = std::get_if<IncomingMessageType::JoinRoomAck>(&message.value)) {
        handleJoinRoomAck(*room);
    }
    // A copy: the handler may replace itself.
    if (auto handler = onMessage) handler(message);
}

void NuvloWebSocket::handleConnectSuccess(const IncomingMessageType::ConnectSuccess& success) {
    const auto& data = success.message.data;
    if (!data || data->empty()) {
        if (const auto heldBack = invalidConnectData_.admit()) logger_->error("{}", runtime::DumpRateLimiter::shown("invalid data", *heldBack));
        return;
    }
    stopTimers();
    configs_ = data->front();
    Timers& timers = timers_[configs_->connectionID];
    timers.stopAll();
    timers.helloInterval = clock_.scheduleRepeating(seconds(configs_->helloInterval), [this] {
        send(MessageType::hello({userID_.value_or("")}));
    });
    // The first hello goes out one hello interval from now; its acknowledgement is due within the
    // dead interval after that.
    armLifeCountdown(seconds(configs_->helloInterval) + seconds(configs_->deadInterval));
    // Every acknowledged connection carries what the owner wants now, unless it was sent on
    // this connection already (after it had started).
    if (subscription_ && subscriptionSentOn_ != connectionSerial_) {
        subscriptionSentOn_ = connectionSerial_;
        send(MessageType::subscribeWorkspaces(*subscription_));
    }
    if (workspaceID_ && memberID_ && roomSentOn_ != connectionSerial_) {
        roomSentOn_ = connectionSerial_;
        send(MessageType::joinRoom({*workspaceID_, *memberID_, {RoomStatus::Mode::online}}));
    }
}

void NuvloWebSocket::handleHelloAck() {
    if (!configs_) return;
    const auto entry = timers_.find(configs_->connectionID);
    if (entry == timers_.end()) return;
    lifeCountdown_.cancel();  // from now on the dead countdown watches the connection
    failedAttempts_ = 0;      // a healthy connection: the back-off starts again
    // No acknowledgement within the dead interval of the last one: the connection is dead.
    entry->second.deadCountdown = clock_.schedule(seconds(configs_->deadInterval), [this] { scheduleReconnect(); });
}

void NuvloWebSocket::handleJoinRoomAck(const IncomingMessageType::JoinRoomAck& ack) {
    const auto& data = ack.message.data;
    if (!configs_ || !data || data->empty()) return;
    const socketsupport::RoomStatusData& room = data->front();
    const auto roomID = lastRoomIDPart(room.roomID);
    if (!roomID) return;
    const auto entry = timers_.find(configs_->connectionID);
    if (entry == timers_.end()) return;
    // A heartbeat of an earlier acknowledgement stops as this one replaces it.
    entry->second.roomHello =
        clock_.scheduleRepeating(seconds(configs_->roomStatusHelloInterval), [this, heartbeat = RoomData{*roomID, room.memberID, {RoomStatus::Mode::online}}] {
            send(MessageType::roomStatus(heartbeat));
        });
}

void NuvloWebSocket::joinWorkspaceRoom(const std::string& workspaceID, const std::string& memberID) {
    const std::string roomID = std::string(kRoomPrefix) + workspaceID;
    workspaceID_ = roomID;
    memberID_ = memberID;
    if (stream_) roomSentOn_ = connectionSerial_;
    send(MessageType::joinRoom({roomID, memberID, {RoomStatus::Mode::online}}));
}

void NuvloWebSocket::leaveWorkspaceRoom(const std::string& workspaceID, const std::string& memberID) {
    leaveRoom(std::string(kRoomPrefix) + workspaceID, memberID);
}

void NuvloWebSocket::leaveRoom(const std::string& roomID, const std::string& memberID) {
    if (!configs_) return;
    workspaceID_.reset();
    memberID_.reset();
    if (const auto entry = timers_.find(configs_->connectionID); entry != timers_.end()) entry->second.roomHello.cancel();
    send(MessageType::leaveRoom({roomID, memberID, {RoomStatus::Mode::offline}}));
}

void NuvloWebSocket::subscribeWorkspaces(std::vector<std::string> workspaceIDs, const std::string& userID) {
    if (!stream_) return;
    subscription_ = socketsupport::MessageType::SubscribeWorkspacesPayload{std::move(workspaceIDs), userID};
    subscriptionSentOn_ = connectionSerial_;
    send(MessageType::subscribeWorkspaces(*subscription_));
}

void NuvloWebSocket::send(const MessageType& type) {
    if (!stream_) return;
    socketsupport::withEnvelope(type, token_, [this](const auto& message) { stream_->send(message); });
}

void NuvloWebSocket::close() {
    active_ = false;
    reconnectTimer_.cancel();
    endConnection();
    forgetWanted();
}

void NuvloWebSocket::endConnection() {
    if (workspaceID_ && memberID_ && configs_) {
        // The leave carries the room ID of the join; the room stays wanted (leaveRoom would
        // forget it).
        send(MessageType::leaveRoom({*workspaceID_, *memberID_, {RoomStatus::Mode::offline}}));
    }
    lifeCountdown_.cancel();
    for (auto& [connectionID, timers] : timers_) timers.stopAll();
    // The leave is already on its way; the close follows it.
    if (stream_) stream_->close();
}

void NuvloWebSocket::stopTimers() {
    if (!configs_) return;
    for (auto& [connectionID, timers] : timers_) timers.stopAll();
    timers_.erase(configs_->connectionID);
}

}  // namespace nuvlo::store
