#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketClient.h"

#include <QMetaObject>
#include <QObject>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cctype>
#include <coroutine>
#include <iostream>
#include <map>
#include <utility>
#include <optional>

#include "NuvloCore/Coding/JSONText.h"
#include "NuvloCore/NuvloEnv.h"
#include "NuvloRuntime/Redaction.h"
#include "NuvloStore/AIAgentSocket/AIAgentSocketWire.h"
#include "Platform/SocketIO/Manager.h"
#include "Platform/SocketIO/ReconnectBackoff.h"
#include "Platform/SocketIO/Socket.h"
#include "Platform/Runtime/SystemClock.h"

namespace nuvlo::store {

namespace json = boost::json;
using platform::socketio::AckResult;
using platform::socketio::ClientEvent;

namespace {

constexpr const char* kPath = "/nuvloai-sio";

// Suspends the calling coroutine until the socket reports how the emission ended. The socket
// calls back exactly once and never from inside emitWithAck.
class AcknowledgementAwaiter {
public:
    AcknowledgementAwaiter(platform::socketio::Socket& socket, std::string event, json::array items, runtime::Duration timeout)
        : socket_(socket), event_(std::move(event)), items_(std::move(items)), timeout_(timeout) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        socket_.emitWithAck(event_, std::move(items_), timeout_, [this, handle](AckResult result) {
            result_ = std::move(result);
            handle.resume();
        });
    }
    AckResult await_resume() { return std::move(result_); }

private:
    platform::socketio::Socket& socket_;
    std::string event_;
    json::array items_;
    runtime::Duration timeout_;
    AckResult result_;
};

// The socket's events that are logged (at debug level, with their data when `withData`) and the
// status each sets.
struct EventRow {
    ClientEvent event;
    std::string_view text;
    bool withData;
    std::optional<NuvloAIAgentSocketClient::Status> status;
};
using Status = NuvloAIAgentSocketClient::Status;
constexpr std::array kEventRows{
    EventRow{ClientEvent::connect, "socket connected", false, Status::connected},
    EventRow{ClientEvent::error, "socket connect error: ", true, Status::error},
    EventRow{ClientEvent::reconnect, "socket reconnecting...", false, Status::reconnecting},
    EventRow{ClientEvent::statusChange, "socket status changed: ", true, std::nullopt},
    EventRow{ClientEvent::disconnect, "socket status disconnected: ", true, Status::disconnected},
    EventRow{ClientEvent::websocketUpgrade, "socket websocketUpgraded: ", true, std::nullopt},
    EventRow{ClientEvent::ping, "socket did send ping: ", true, std::nullopt},
    EventRow{ClientEvent::pong, "socket did send pong: ", true, std::nullopt},
};

// A server pings every half minute or so, and every ping of such a server is logged; one that
// pings (or drops the namespace) without pause gets ten lines and then one each ten seconds.
constexpr int kEventLineBurst = 10;
constexpr runtime::Duration kEventLinePeriod{10'000};

}  // namespace

std::string_view toString(NuvloAIAgentSocketClient::Status status) noexcept {
    switch (status) {
        case NuvloAIAgentSocketClient::Status::connected: return "Connected";
        case NuvloAIAgentSocketClient::Status::disconnected: return "Disconnected";
        case NuvloAIAgentSocketClient::Status::reconnecting: return "Reconnecting";
        case NuvloAIAgentSocketClient::Status::error: return "Error";
    }
    return "Disconnected";
}

NuvloAIAgentSocketClient::NuvloAIAgentSocketClient() : NuvloAIAgentSocketClient(Settings{}) {}

NuvloAIAgentSocketClient::NuvloAIAgentSocketClient(Settings settings)
    : settings_(std::move(settings)),
      clock_(settings_.clock != nullptr ? *settings_.clock : platform::systemClock()),
      logger_(std::make_shared<NuvloAIAgentSocketLogger>(settings_.systemLog)),
      context_(std::make_unique<QObject>()),
      dumpLimiter_(clock_, [logger = logger_](int heldBack) {
          logger->logErrorMessage([heldBack] { return runtime::DumpRateLimiter::heldBackText(heldBack); },
                                  "onExternalMessage");
      }) {
    if (!settings_.aiActionDomain) settings_.aiActionDomain = [] { return core::NuvloEnv::aiActionDomain(); };
    for (const EventRow& row : kEventRows) {
        eventLines_.push_back(std::make_unique<runtime::DumpRateLimiter>(
            clock_, kEventLineBurst, kEventLinePeriod, [logger = logger_, text = row.text](int heldBack) {
                logger->logDebug(std::string(text) + runtime::DumpRateLimiter::heldBackText(heldBack, "lines"));
            }));
    }
}

NuvloAIAgentSocketClient::~NuvloAIAgentSocketClient() = default;

void NuvloAIAgentSocketClient::connect(const std::string& token, bool log) {
    const std::string host = settings_.aiActionDomain();
    const QUrl url(QString::fromStdString("https://" + host), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        logger_->logDebug("socket connect error: [\"Invalid AI action host\"]");
        setStatus(Status::error);
        return;
    }

    platform::socketio::ManagerOptions options;
    options.logger = logger_;
    options.log = log;
    // The server takes the token only from the connection core::URL; neither is ever logged.
    options.connectParams = {{"token", "Bearer " + token}};
    options.path = kPath;
    options.clock = &clock_;
    options.random = settings_.random;
    // Releasing the previous manager closes its connection and ends its pending requests.
    rejoin_.cancel();
    serverDisconnects_ = 0;
    refusals_ = 0;
    wanted_ = true;
    ++connections_;
    socketManager_ = std::make_unique<platform::socketio::Manager>(url, std::move(options));
    std::cout << "Socket.io version is used:  " << platform::socketio::toString(socketManager_->version()) << std::endl;
    socket_ = &socketManager_->socket("/");
    registerHandlers(*socket_);
    socket_->connect();
    socket_->on("updateMessage", [this](const json::array& items) { handleUpdateMessage(items); });
}

void NuvloAIAgentSocketClient::disconnect() {
    wanted_ = false;
    rejoin_.cancel();
    if (socket_ != nullptr) socket_->disconnect();
}

void NuvloAIAgentSocketClient::reconnectNow() {
    if (!wanted_ || socket_ == nullptr) return;
    serverDisconnects_ = 0;
    if (rejoin_) {
        rejoin_.cancel();
        socket_->connect();
        return;
    }
    socketManager_->reconnectNow();
}

void NuvloAIAgentSocketClient::rejoinAfterServerDisconnect() {
    if (!wanted_ || socket_ == nullptr) return;
    const int earlier = serverDisconnects_++;
    if (earlier == 0) {
        socket_->connect();
        return;
    }
    platform::socketio::ReconnectPolicy policy;
    policy.initialWait = std::chrono::milliseconds(1'000);
    policy.maxWait = std::chrono::milliseconds(60'000);
    const double draw = settings_.random ? settings_.random() : platform::socketio::randomUnit();
    rejoin_ = clock_.schedule(platform::socketio::reconnectDelay(policy, earlier - 1, draw), [this] {
        rejoin_ = {};
        if (wanted_ && socket_ != nullptr) socket_->connect();
    });
}

void NuvloAIAgentSocketClient::rejoinAfterRefusal() {
    if (!wanted_ || socket_ == nullptr || rejoin_) return;
    const double draw = settings_.random ? settings_.random() : platform::socketio::randomUnit();
    const runtime::Duration wait = platform::socketio::reconnectDelay(platform::socketio::ReconnectPolicy{}, refusals_++, draw);
    logger_->logDebug("socket rejoins in " + std::to_string(wait.count()) + " ms");
    setStatus(Status::reconnecting);
    rejoin_ = clock_.schedule(wait, [this] {
        rejoin_ = {};
        if (wanted_ && socket_ != nullptr) socket_->connect();
    });
}

void NuvloAIAgentSocketClient::registerHandlers(platform::socketio::Socket& socket) {
    // A server that ends the namespace (as a stopping or restarting server does) does not end
    // the owner's wish for the connection: the namespace is joined again, and the manager's own
    // reconnection covers the time the server is away. A refusal of the token is final until the
    // owner signs in again; any other refusal ("restarting, try again") is tried again after
    // the back-off, or the socket would stay down until the next sign-in.
    socket.on(ClientEvent::disconnect, [this](const json::array& data) {
        if (!data.empty() && data.front().is_string() && data.front().get_string() == "io server disconnect") {
            QMetaObject::invokeMethod(context_.get(), [this] { rejoinAfterServerDisconnect(); }, Qt::QueuedConnection);
        }
    });
    socket.on(ClientEvent::connectError, [this](const json::array& data) {
        if (data.empty() || !data.front().is_string() || !refusesCredentials(data.front().get_string())) {
            // After the error row has set the status; a connection made meanwhile was not refused.
            QMetaObject::invokeMethod(
                context_.get(),
                [this, refused = connections_] {
                    if (connections_ == refused) rejoinAfterRefusal();
                },
                Qt::QueuedConnection);
            return;
        }
        // After the socket's own handlers: the owner may sign out and release this client. A
        // connection made meanwhile (with another token) was not refused.
        QMetaObject::invokeMethod(
            context_.get(),
            [this, refused = connections_] {
                if (connections_ != refused) return;
                if (auto handler = onCredentialsRefused) handler();
            },
            Qt::QueuedConnection);
    });
    socket.on(ClientEvent::ping, [this](const json::array&) { serverDisconnects_ = 0; });
    socket.on(ClientEvent::connect, [this](const json::array&) { refusals_ = 0; });
    for (std::size_t i = 0; i < kEventRows.size(); ++i) {
        socket.on(kEventRows[i].event, [this, i](const json::array& data) {
            const EventRow& row = kEventRows[i];
            if (logger_->log()) {
                if (const auto heldBack = eventLines_[i]->admit()) {
                    std::string line(row.text);
                    if (row.withData) line += core::coding::serializeJSON(data);
                    if (*heldBack > 0) line += " " + runtime::DumpRateLimiter::heldBackText(*heldBack, "lines");
                    logger_->logDebug(line);
                }
            }
            if (row.status) setStatus(*row.status);
        });
    }
}

void NuvloAIAgentSocketClient::handleUpdateMessage(const json::array& items) {
    UpdateMessage update;
    try {
        update = decodeUpdateMessage(items);
    } catch (const std::exception& error) {
        // One admission for the dump and the log line: a server that sends such events without
        // pause gets a few of each, then one a minute with the count of the rest.
        const auto heldBack = dumpLimiter_.admit();
        if (!heldBack) return;
        // The error text may quote the event; it is shown as the log would show it.
        std::string dump = runtime::DumpRateLimiter::shown(dumpError(error), *heldBack);
        if (dump.back() != '\n') dump += '\n';
        std::cout << dump << std::flush;
        logger_->logErrorMessage(
            [&] {
                return runtime::DumpRateLimiter::shown(describeError(error), *heldBack,
                                                       runtime::DumpRateLimiter::kDumpTextLimit);
            },
            "onExternalMessage");
        return;
    }
    // Handed over after this handler has returned, together with the events of the same turn.
    pendingUpdates_.push_back(std::move(update));
    if (deliveryQueued_) return;
    deliveryQueued_ = true;
    QMetaObject::invokeMethod(context_.get(), [this] { deliverUpdates(); }, Qt::QueuedConnection);
}

void NuvloAIAgentSocketClient::deliverUpdates() {
    deliveryQueued_ = false;
    std::vector<UpdateMessage> updates = std::exchange(pendingUpdates_, {});
    if (updates.empty()) return;
    // Each update carries a message whole: of several updates of one message only the last
    // one counts, in the place of that last one.
    std::map<std::pair<std::string, std::string>, std::size_t> lastOf;
    std::size_t position = 0;
    const auto keyOf = [](const ConversationMessageRecord& message) {
        return std::pair(message.conversationID.value_or(std::string()), message.messageID);
    };
    for (const UpdateMessage& update : updates) {
        for (const auto& unit : update.units) {
            for (const auto& response : unit.arguments) {
                for (const auto& message : response.messages) lastOf[keyOf(message)] = position++;
            }
        }
    }
    UpdateMessage merged;
    position = 0;
    for (UpdateMessage& update : updates) {
        for (auto& unit : update.units) {
            SocketMessageResponseUnit<MessageResponseData> kept;
            for (auto& response : unit.arguments) {
                MessageResponseData data;
                data.replyToMessageID = std::move(response.replyToMessageID);
                for (auto& message : response.messages) {
                    const bool last = message.messageID.empty() || lastOf.at(keyOf(message)) == position;
                    ++position;
                    if (last) data.messages.push_back(std::move(message));
                }
                if (!data.messages.empty() || response.messages.empty()) kept.arguments.push_back(std::move(data));
            }
            if (!kept.arguments.empty()) merged.units.push_back(std::move(kept));
        }
    }
    if (merged.units.empty()) return;
    if (auto handler = onEvents) [[maybe_unused]] auto task = handler(IncomingMessage(std::move(merged)));
}

void NuvloAIAgentSocketClient::setStatus(Status status) { status_.set(status); }

bool NuvloAIAgentSocketClient::refusesCredentials(std::string_view connectErrorMessage) {
    // The server's middleware names the refusal in its message; the spellings servers use for it.
    std::string lower(connectErrorMessage);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const std::string_view word : {"unauthorized", "unauthorised"}) {
        if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

QCoro::Task<json::array> NuvloAIAgentSocketClient::exchange(platform::socketio::Socket& socket, SocketEvent event,
                                                              json::array items, runtime::Duration timeout,
                                                              bool unansweredIsAnError) {
    AcknowledgementAwaiter awaiter(socket, std::string(eventName(event)), std::move(items), timeout);
    AckResult result = co_await awaiter;
    if (result.outcome == AckResult::Outcome::cancelled) {
        throw AIAgentSocketError(AIAgentSocketError::Code::socketReplaced);
    }
    if (result.outcome == AckResult::Outcome::timedOut && unansweredIsAnError) {
        throw AIAgentSocketError(AIAgentSocketError::Code::messageNotAcknowledged);
    }
    co_return std::move(result.items);
}

template <class Result>
QCoro::Task<Result> NuvloAIAgentSocketClient::request(SocketEvent event, json::array items,
                                                      std::function<Result()> withoutSocket,
                                                      std::function<Result(const json::array&)> read,
                                                      runtime::Duration timeout) {
    if (socket_ == nullptr) co_return withoutSocket();
    auto exchanging = exchange(*socket_, event, std::move(items), timeout);
    const json::array acknowledgement = co_await std::move(exchanging);
    co_return read(acknowledgement);
}

namespace {

// The answer of a request made without a socket.
template <class Result>
std::function<Result()> socketNil() {
    return []() -> Result { throw AIAgentSocketError(AIAgentSocketError::Code::socketNil); };
}

template <class Result, class Error>
std::function<Result()> failWith() {
    return []() -> Result { throw Error(); };
}

// The entry `read` finds in an acknowledgement, or Error when there is none.
template <class Error, class Entry>
auto entryOr(std::optional<Entry> (*read)(const json::array&)) {
    return [read](const json::array& items) -> Entry {
        std::optional<Entry> entry = read(items);
        if (!entry) throw Error();
        return std::move(*entry);
    };
}

}  // namespace

QCoro::Task<std::vector<AgentRecord>> NuvloAIAgentSocketClient::listPublishedAgentConfigs() {
    return request<std::vector<AgentRecord>>(SocketEvent::listPublishedAgentConfigs, requestItems(EmptyData{}),
                                             [] { return std::vector<AgentRecord>{}; }, agentsFromAcknowledgement);
}

QCoro::Task<std::string> NuvloAIAgentSocketClient::startConversationInWorkspace(StartConversationPayload payload) {
    return request<std::string>(SocketEvent::startConversationInWorkspace, requestItems(payload),
                                failWith<std::string, ConversationIDInvalidError>(),
                                entryOr<ConversationIDInvalidError>(conversationIDFromAcknowledgement));
}

QCoro::Task<ConversationSessionRecord> NuvloAIAgentSocketClient::syncConversation(ConversationConfig payload) {
    return request<ConversationSessionRecord>(SocketEvent::syncConversation, requestItems(payload),
                                              socketNil<ConversationSessionRecord>(),
                                              entryOr<SyncConversationInvalidResponseData>(conversationFromAcknowledgement));
}

QCoro::Task<std::vector<ConversationMessageRecord>> NuvloAIAgentSocketClient::listConversationMessages(
    ListConversationMessagesConfig payload) {
    return request<std::vector<ConversationMessageRecord>>(
        SocketEvent::listConversationMessages, requestItems(payload), socketNil<std::vector<ConversationMessageRecord>>(),
        entryOr<ListConversationMessagesInvalidResponseData>(messagesFromAcknowledgement));
}

QCoro::Task<json::array> NuvloAIAgentSocketClient::newMessageAcknowledgement(NewMessagePayload payload) {
    if (socket_ == nullptr) throw AIAgentSocketError(AIAgentSocketError::Code::socketNil);
    // A message nobody acknowledged is told as such, not as an answer of the wrong shape: the
    // user reads this error in the capture's notification.
    auto exchanging = exchange(*socket_, SocketEvent::newMessage, requestItems(payload), kRequestTimeout, true);
    co_return co_await std::move(exchanging);
}

QCoro::Task<std::string> NuvloAIAgentSocketClient::executeToolConfig(ExecuteToolConfigPayload payload) {
    return request<std::string>(SocketEvent::executeToolConfig, requestItems(payload), socketNil<std::string>(),
                                toolReplyFromAcknowledgement);
}

QCoro::Task<void> NuvloAIAgentSocketClient::clearConversation(ConversationConfig payload) {
    // Acknowledgement or time-out alike: the answer's content is not read.
    return request<void>(SocketEvent::clearMessages, requestItems(payload), socketNil<void>(),
                         [](const json::array&) {}, kClearTimeout);
}

}  // namespace nuvlo::store
