#pragma once

#include <QCoroTask>

#include <boost/json/array.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>  // before Clock.h: TimerHandle.h uses std::exchange
#include <vector>

#include "NuvloStore/AIAgentSocket/AIAgentSocketErrors.h"
#include "NuvloStore/AIAgentSocket/AIAgentSocketPayloads.h"
#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketLogger.h"
#include "NuvloRuntime/Clock.h"
#include "NuvloRuntime/DumpRateLimiter.h"
#include "NuvloRuntime/Published.h"

class QObject;

namespace spdlog {
class logger;
}

namespace nuvlo::platform::socketio {
class Manager;
class Socket;
}  // namespace nuvlo::platform::socketio

namespace nuvlo::store {

// The client end of the AI agent channel: one Socket.IO connection to the AI action host,
// authenticated by the signed-in user's bearer token. Requests are events answered by
// acknowledgements; the server pushes "updateMessage" events, which reach `onEvents`. The store
// owns one instance; everything runs on the main thread.
class NuvloAIAgentSocketClient {
public:
    enum class Status { connected, disconnected, reconnecting, error };

    using SocketEvent = nuvlo::store::SocketEvent;
    using EmptyData = nuvlo::store::EmptyData;
    using StartConversationPayload = nuvlo::store::StartConversationPayload;
    using ConversationConfig = nuvlo::store::ConversationConfig;
    using ListConversationMessagesConfig = nuvlo::store::ListConversationMessagesConfig;
    using NewMessagePayload = nuvlo::store::NewMessagePayload;
    using ExecuteToolConfigPayload = nuvlo::store::ExecuteToolConfigPayload;
    template <class T>
    using SocketResponseUnit = SocketResponseUnit<T>;
    template <class T>
    using SocketMessageResponseUnit = SocketMessageResponseUnit<T>;
    using MessageResponseData = nuvlo::store::MessageResponseData;
    using ListConversationMessagesResponseData = nuvlo::store::ListConversationMessagesResponseData;
    using IncomingMessage = nuvlo::store::IncomingMessage;
    using IntergrationType = nuvlo::store::IntergrationType;
    using AIAgentSocketError = nuvlo::store::AIAgentSocketError;
    using SocketError = nuvlo::store::SocketError;

    // Receives every decoded server event, each in a task of its own.
    using EventHandler = std::function<QCoro::Task<void>(IncomingMessage)>;

    // How long a request waits for its acknowledgement.
    static constexpr runtime::Duration kRequestTimeout{30'000};
    static constexpr runtime::Duration kClearTimeout{10'000};

    struct Settings {
        // The AI action host (no scheme), read at every connect; core::NuvloEnv's when empty.
        std::function<std::string()> aiActionDomain;
        runtime::Clock* clock = nullptr;             // the system clock when empty
        std::function<double()> random;              // reconnection jitter
        std::shared_ptr<spdlog::logger> systemLog;   // the component log when empty
    };

    NuvloAIAgentSocketClient();
    explicit NuvloAIAgentSocketClient(Settings settings);
    ~NuvloAIAgentSocketClient();
    NuvloAIAgentSocketClient(const NuvloAIAgentSocketClient&) = delete;
    NuvloAIAgentSocketClient& operator=(const NuvloAIAgentSocketClient&) = delete;

    // Starts a new connection with the bearer token (without the word "Bearer"), replacing the
    // current one; `log` switches the socket's log lines on or off. Never fails: problems show
    // up as status changes.
    void connect(const std::string& token, bool log);
    // Asks the current socket, if any, to disconnect; it stays disconnected until the next
    // connect().
    void disconnect();
    // For when the network is known to be back (resume, a new network): a socket that wants
    // its connection drops the current one and connects again at once. Nothing without a socket
    // or after disconnect().
    void reconnectNow();

    Status status() const { return status_.get(); }
    // Every assignment of the status reaches the subscribers, changed or not.
    [[nodiscard]] runtime::Subscription subscribeStatus(std::function<void(const Status&)> subscriber) {
        return status_.subscribe(std::move(subscriber));
    }
    platform::socketio::Manager* socketManager() const { return socketManager_.get(); }
    platform::socketio::Socket* socket() const { return socket_; }
    NuvloAIAgentSocketLogger& logger() const { return *logger_; }

    EventHandler onEvents = [](IncomingMessage) -> QCoro::Task<void> { co_return; };
    // Called on the main thread, after the status became error, when the server refuses the
    // connection because it does not accept the token (its connect error says "unauthorized").
    // The socket does not connect again by itself then. Any other refusal (a server restarting,
    // overloaded) or a lost connection never reaches this: the socket joins again after a wait
    // that grows with each refusal in a row (status reconnecting meanwhile).
    std::function<void()> onCredentialsRefused;

    // Whether a server's connect error message refuses the credentials.
    static bool refusesCredentials(std::string_view connectErrorMessage);

    // The requests. Each throws the errors its comment names, and the decoding error of an
    // acknowledgement of another shape (a time-out reads as one).
    // The published agents; empty without a socket or without an entry.
    QCoro::Task<std::vector<AgentRecord>> listPublishedAgentConfigs();
    // The conversation's ID; ConversationIDInvalidError without a socket or without an entry.
    QCoro::Task<std::string> startConversationInWorkspace(StartConversationPayload payload);
    // AIAgentSocketError::socketNil; SyncConversationInvalidResponseData without an entry.
    QCoro::Task<ConversationSessionRecord> syncConversation(ConversationConfig payload);
    // AIAgentSocketError::socketNil; ListConversationMessagesInvalidResponseData without an entry.
    QCoro::Task<std::vector<ConversationMessageRecord>> listConversationMessages(
        ListConversationMessagesConfig payload);
    // The acknowledgement of a new message, for newMessage<Result>() (NuvloAIAgentSocketNewMessage.h).
    QCoro::Task<boost::json::array> newMessageAcknowledgement(NewMessagePayload payload);
    // AIAgentSocketError::socketNil; the first reply string, empty without one.
    QCoro::Task<std::string> executeToolConfig(ExecuteToolConfigPayload payload);
    // AIAgentSocketError::socketNil; completes on the acknowledgement or after 10 seconds.
    QCoro::Task<void> clearConversation(ConversationConfig payload);

    // Every request in flight on a socket that connect() replaces ends with
    // AIAgentSocketError::socketReplaced.

private:
    // One request: without a socket `withoutSocket` answers or throws; otherwise the event is
    // emitted with the request's data items and `read` makes the result of the acknowledgement.
    template <class Result>
    QCoro::Task<Result> request(SocketEvent event, boost::json::array items, std::function<Result()> withoutSocket,
                                std::function<Result(const boost::json::array&)> read,
                                runtime::Duration timeout = kRequestTimeout);
    // Emits one request and waits for its acknowledgement items: ["NO ACK"] after the time-out,
    // or AIAgentSocketError::messageNotAcknowledged when `unansweredIsAnError`.
    QCoro::Task<boost::json::array> exchange(platform::socketio::Socket& socket, SocketEvent event, boost::json::array items,
                                             runtime::Duration timeout, bool unansweredIsAnError = false);
    void registerHandlers(platform::socketio::Socket& socket);
    void handleUpdateMessage(const boost::json::array& items);
    // Hands the events that arrived since the last turn of the event loop over as one, each
    // message once in its latest state.
    void deliverUpdates();
    void setStatus(Status status);
    // The server ended the namespace (it stopped or restarted): join it again, at once the first
    // time, backing off while the server keeps ending it before a heartbeat.
    void rejoinAfterServerDisconnect();
    // The server refused the namespace for another reason than the token: join again after
    // the manager's back-off, counted over the refusals since the last connection.
    void rejoinAfterRefusal();

    Settings settings_;
    runtime::Clock& clock_;
    std::unique_ptr<platform::socketio::Manager> socketManager_;
    platform::socketio::Socket* socket_ = nullptr;
    runtime::Published<Status> status_{Status::disconnected};
    // Set by connect(), cleared by disconnect(): whether the owner wants the connection.
    bool wanted_ = false;
    int serverDisconnects_ = 0;  // since the last heartbeat of the server
    int refusals_ = 0;           // since the last connection
    std::uint64_t connections_ = 0;  // made by connect(), each with its token
    runtime::TimerHandle rejoin_;
    std::shared_ptr<NuvloAIAgentSocketLogger> logger_;
    // Receiver of the queued hand-over of server events; gone with the client.
    std::unique_ptr<QObject> context_;
    // The lines the server's packets cause: undecodable events (and their dumps on standard
    // output), and the socket's own events (a ping, a disconnection) one limiter each. A server
    // that sends them without pause gets a few shown, then a count of the rest.
    runtime::DumpRateLimiter dumpLimiter_;
    std::vector<std::unique_ptr<runtime::DumpRateLimiter>> eventLines_;
    // Server events not handed over yet: a server may send them without pause, and a message
    // streams as a run of updates of which only the last state matters.
    std::vector<UpdateMessage> pendingUpdates_;
    bool deliveryQueued_ = false;
};

std::string_view toString(NuvloAIAgentSocketClient::Status status) noexcept;

}  // namespace nuvlo::store