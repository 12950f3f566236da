#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "NuvloCore/AIAgent/AIAgentConversationData.h"
#include "NuvloCore/Coding/DecodingError.h"
#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketClient.h"
#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketNewMessage.h"
#include "NuvloRuntime/ManualClock.h"
#include "Platform/SocketIO/Socket.h"
#include "support/MainThreadTurns.h"
#include "support/RunTask.h"
#include "support/LocalService.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::store::NuvloAIAgentSocketClient;
using nuvlo::store::AIAgentSocketError;
using nuvlo::testing::runTask;
using nuvlo::testing::control;
using nuvlo::testing::spin;
using nuvlo::testing::waitUntil;
using Status = NuvloAIAgentSocketClient::Status;
using Message = nuvlo::core::AIAgentConversationSession::Message;

// A capture as the capture flow sends it: an uploaded image link with its size, the recognised
// text keyed by image index, the item's ID and the generating state.
Message captureMessage(const std::string& id) {
    Message message = Message::fromPayload(
        "mac desktop", Message::OCRPayload{{"https://127.0.0.1:18444/bucket/a.png?width=1440&height=900"},
                                           {{"0", "recognised text"}}});
    message.messageID = id;
    message.replyToMessageID = "R-" + id;
    message.status = Message::Status::generating;
    return message;
}

// The text of a message's first card, which the agent fills with its reply.
std::string firstCardText(const Message& message) {
    const auto& element = std::get<nuvlo::core::CardElement::TextElement>(message.actionCards.at(0).elements.at(0).value);
    return element.args ? element.args->text : std::string();
}

// The client against the agent namespace of the local service, with its log captured and its
// status changes and server events recorded.
class AIAgentSocket : public testing::Test {
protected:
    void SetUp() override {
        nuvlo::testing::resetService();
        token = nuvlo::testing::agentTestToken();
        ASSERT_FALSE(token.empty());
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(logLines);
        sink->set_pattern("%l|%v");
        systemLog = std::make_shared<spdlog::logger>("NuvloAIAgentSocket-service-test", sink);
        systemLog->set_level(spdlog::level::trace);
    }

    NuvloAIAgentSocketClient& makeClient(nuvlo::runtime::Clock* clock = nullptr) {
        client = std::make_unique<NuvloAIAgentSocketClient>(NuvloAIAgentSocketClient::Settings{
            .aiActionDomain = [] { return nuvlo::testing::serviceHost("web"); },
            .clock = clock,
            .random = [] { return 0.5; },
            .systemLog = systemLog,
        });
        statusSubscription = client->subscribeStatus([this](const Status& status) { statuses.push_back(status); });
        client->onEvents = [this](NuvloAIAgentSocketClient::IncomingMessage message) -> QCoro::Task<void> {
            updates.push_back(std::get<nuvlo::store::UpdateMessage>(std::move(message)));
            co_return;
        };
        return *client;
    }

    NuvloAIAgentSocketClient& connected(nuvlo::runtime::Clock* clock = nullptr) {
        auto& c = makeClient(clock);
        c.connect(token, true);
        EXPECT_TRUE(waitUntil([&] { return c.status() == Status::connected; }));
        return c;
    }

    std::string startConversation(NuvloAIAgentSocketClient& c) {
        return runTask(c.startConversationInWorkspace(
            {"w-team", "m-alice", "0d0e0f101112131415161718191a1b1c",
             {{"g-team-memory", "Team", NuvloAIAgentSocketClient::StartConversationPayload::Channel::ChannelType::team}}}));
    }

    NuvloAIAgentSocketClient::NewMessagePayload capturePayload(const std::string& conversationID, const std::string& id) {
        return {conversationID, captureMessage(id), nuvlo::core::AIAgentConversationSession::ConversationType::workspace,
                "w-team", "g-team-memory", "m-alice", true};
    }

    std::string token;
    std::ostringstream logLines;
    std::shared_ptr<spdlog::logger> systemLog;
    std::unique_ptr<NuvloAIAgentSocketClient> client;
    std::vector<Status> statuses;
    nuvlo::runtime::Subscription statusSubscription;
    std::vector<nuvlo::store::UpdateMessage> updates;
};

TEST_F(AIAgentSocket, TalksToTheAgentThroughEveryRequest) {
    auto& c = connected();
    EXPECT_EQ(statuses, std::vector<Status>{Status::connected});

    const auto agents = runTask(c.listPublishedAgentConfigs());
    ASSERT_EQ(agents.size(), 2u);
    EXPECT_EQ(agents[0].agentConfigID, "0d0e0f101112131415161718191a1b1c");

    const std::string conversationID = startConversation(c);
    EXPECT_FALSE(conversationID.empty());
    EXPECT_EQ(startConversation(c), conversationID);  // the same conversation again

    // A capture is answered with exactly one Markdown link to the post it became.
    const auto reply = runTask(nuvlo::store::newMessage<std::string>(c, capturePayload(conversationID, "CAPTURE-1")));
    EXPECT_EQ(reply.rfind("[Capture](https://" + nuvlo::testing::serviceHost("web") + "/w-team/", 0), 0u) << reply;
    EXPECT_EQ(reply.back(), ')');

    // Then the reply is pushed, generating (empty, then partial) and at last done, each event to
    // the handler.
    const auto statusOf = [](const nuvlo::store::UpdateMessage& update) {
        return update.units.at(0).arguments.at(0).messages.at(0).status;
    };
    ASSERT_TRUE(waitUntil([&] { return !updates.empty() && statusOf(updates.back()) == Message::Status::done; }));
    ASSERT_GE(updates.size(), 2u);
    for (const auto& update : updates) {
        ASSERT_EQ(update.units.size(), 1u);
        ASSERT_EQ(update.units[0].arguments.size(), 1u);
        EXPECT_EQ(update.units[0].arguments[0].replyToMessageID, "CAPTURE-1");
    }
    for (std::size_t index = 0; index + 1 < updates.size(); ++index) {
        EXPECT_EQ(statusOf(updates[index]), Message::Status::generating) << index;
    }
    const Message answer = updates.back().units[0].arguments[0].messages[0];
    EXPECT_EQ(answer.status, Message::Status::done);
    EXPECT_EQ(answer.authorType, Message::AuthorType::assistant);
    EXPECT_EQ(answer.text, reply);
    EXPECT_EQ(firstCardText(answer), reply);

    NuvloAIAgentSocketClient::ListConversationMessagesConfig list{std::nullopt, 10, conversationID,
        NuvloAIAgentSocketClient::ListConversationMessagesConfig::ListType::chat};
    const auto messages = runTask(c.listConversationMessages(list));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].messageID, "CAPTURE-1");
    // The capture comes back as it was sent, filed under the conversation.
    EXPECT_EQ(messages[0].medias, captureMessage("CAPTURE-1").medias);
    EXPECT_EQ(messages[0].ocrs, captureMessage("CAPTURE-1").ocrs);
    EXPECT_EQ(messages[0].conversationID, conversationID);
    EXPECT_EQ(messages[1], answer);
    // Paging back from the reply leaves the capture only.
    list.until = messages[1].createAt;
    EXPECT_EQ(runTask(c.listConversationMessages(list)).size(), 1u);

    const auto session = runTask(c.syncConversation({conversationID}));
    EXPECT_EQ(session.conversationID, conversationID);
    EXPECT_EQ(session.agentConfigID, "0d0e0f101112131415161718191a1b1c");
    EXPECT_EQ(session.conversationType, nuvlo::core::AIAgentConversationSession::ConversationType::workspace);
    EXPECT_EQ(session.messages, messages);
    EXPECT_THROW(runTask(c.syncConversation({"no-such-conversation"})),
                 nuvlo::store::SyncConversationInvalidResponseData);

    EXPECT_EQ(runTask(c.executeToolConfig({"tool-1", "input"})), "Tool tool-1 ran on: input");

    runTask(c.clearConversation({conversationID}));
    EXPECT_TRUE(runTask(c.listConversationMessages(list)).empty());
    EXPECT_THROW(runTask(c.listConversationMessages({std::nullopt, 10, std::string("no-such-conversation"),
                                                       NuvloAIAgentSocketClient::ListConversationMessagesConfig::ListType::chat})),
                 nuvlo::store::ListConversationMessagesInvalidResponseData);
}

TEST_F(AIAgentSocket, UnansweredRequestsEndAtTheirTimeOuts) {
    nuvlo::runtime::ManualClock clock;
    auto& c = connected(&clock);
    const std::string conversationID = startConversation(c);

    control("agent/acks", {{"mode", "drop"}, {"count", 2}});
    bool done = false;
    std::exception_ptr error;
    auto sending = [&]() -> QCoro::Task<void> {
        try {
            // The call in a statement of its own: GCC 12 mishandles argument temporaries in co_await.
            auto request = nuvlo::store::newMessage<std::string>(c, capturePayload(conversationID, "LOST-1"));
            co_await std::move(request);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto task = sending();
    spin(100ms);
    clock.advance(29s);
    EXPECT_FALSE(done);
    clock.advance(1s);
    ASSERT_TRUE(done);
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const nuvlo::store::AIAgentSocketError& unanswered) {
        EXPECT_EQ(unanswered.code(), nuvlo::store::AIAgentSocketError::Code::messageNotAcknowledged);
        EXPECT_STREQ(unanswered.what(), "The AI agent did not answer in time");
    } catch (const std::exception& other) {
        ADD_FAILURE() << "an unanswered message failed with: " << other.what();
    }

    // Clearing completes without error after 10 seconds.
    bool cleared = false;
    auto clearing = [&]() -> QCoro::Task<void> {
        auto request = c.clearConversation({conversationID});
        co_await std::move(request);
        cleared = true;
    };
    auto clearTask = clearing();
    spin(100ms);
    clock.advance(10s);
    EXPECT_TRUE(cleared);
}

TEST_F(AIAgentSocket, ReplacingTheConnectionEndsRequestsOfTheOldOne) {
    auto& c = connected();
    control("agent/acks", {{"mode", "drop"}});
    std::exception_ptr error;
    bool done = false;
    auto listing = [&]() -> QCoro::Task<void> {
        try {
            auto request = c.listPublishedAgentConfigs();
            co_await std::move(request);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto task = listing();
    spin(100ms);
    statuses.clear();
    c.connect(token, true);
    EXPECT_EQ(c.status(), Status::connected);  // kept until the new socket reports
    EXPECT_TRUE(statuses.empty());
    ASSERT_TRUE(waitUntil([&] { return done; }, 2s));
    try {
        std::rethrow_exception(error);
    } catch (const AIAgentSocketError& replaced) {
        EXPECT_EQ(replaced.code(), AIAgentSocketError::Code::socketReplaced);
    }
    ASSERT_TRUE(waitUntil([&] { return !statuses.empty(); }));
    EXPECT_EQ(statuses, std::vector<Status>{Status::connected});  // only the new socket moves the status
    EXPECT_EQ(runTask(c.listPublishedAgentConfigs()).size(), 2u);
}

TEST_F(AIAgentSocket, ReconnectsAfterTheServerDropsTheConnection) {
    nuvlo::runtime::ManualClock clock;
    auto& c = connected(&clock);
    statuses.clear();
    control("agent/drop");
    ASSERT_TRUE(waitUntil([&] { return c.status() == Status::reconnecting; }));
    EXPECT_EQ(statuses, (std::vector<Status>{Status::disconnected, Status::reconnecting}));
    clock.advance(10s);
    ASSERT_TRUE(waitUntil([&] { return c.status() == Status::connected; }));
    EXPECT_FALSE(startConversation(c).empty());
}

TEST_F(AIAgentSocket, RefusedTokenSetsTheErrorStatusAndTellsTheOwnerOnce) {
    auto& c = makeClient();
    int refusals = 0;
    c.onCredentialsRefused = [&] {
        EXPECT_EQ(c.status(), Status::error) << "the status is set before the owner hears of it";
        ++refusals;
    };
    c.connect("wrong-token", true);
    ASSERT_TRUE(waitUntil([&] { return c.status() == Status::error; }));
    EXPECT_NE(logLines.str().find("debug|socket connect error: [\"unauthorized\"]"), std::string::npos) << logLines.str();
    EXPECT_EQ(c.socket()->status(), nuvlo::platform::socketio::SocketStatus::disconnected);
    EXPECT_TRUE(waitUntil([&] { return refusals == 1; }));
    spin(500ms);
    EXPECT_EQ(refusals, 1);
}

// The server away (dropped, restarting, cut off) is no refusal of the token: the owner hears
// nothing, and the socket comes back by itself.
TEST_F(AIAgentSocket, AServerAwayIsNoRefusalOfTheToken) {
    nuvlo::runtime::ManualClock clock;
    auto& c = connected(&clock);
    int refusals = 0;
    c.onCredentialsRefused = [&] { ++refusals; };
    for (const char* away : {"agent/drop", "agent/restart"}) {
        SCOPED_TRACE(away);
        control(away);
        ASSERT_TRUE(waitUntil([&] { return c.status() != Status::connected; }));
        for (int turn = 0; turn < 20 && c.status() != Status::connected; ++turn) {
            clock.advance(5s);
            spin(100ms);
        }
        EXPECT_TRUE(waitUntil([&] { return c.status() == Status::connected; }));
    }
    EXPECT_EQ(refusals, 0);
}

// Any refusal but the token's is tried again after the back-off, and a server's reason, however
// long, reaches the log as a short quote: a restarting server's connect error, and an upgrade
// answered "401" with a reason phrase of 64 KiB.
TEST_F(AIAgentSocket, OtherRefusalsAreTriedAgainAfterTheBackOffAndQuotedShort) {
    const std::string longReason(64 * 1024, 'R');
    struct Row {
        const char* what;
        QJsonObject refusal;
    };
    const Row rows[] = {
        {"connect error", {{"message", "Server is restarting, try again"}, {"joins", 3}}},
        {"401 upgrade", {{"upgrades", 3}, {"reason", QString::fromStdString(longReason)}}},
        {"long connect error", {{"message", QString::fromStdString("try again " + longReason)}, {"joins", 3}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        nuvlo::testing::resetService();
        logLines.str("");
        nuvlo::runtime::ManualClock clock;
        auto& c = makeClient(&clock);
        int refusals = 0;
        c.onCredentialsRefused = [&] { ++refusals; };
        control("agent/refuse", row.refusal);
        c.connect(token, true);
        // Each refusal waits its back-off on the clock; the socket is never left for good.
        for (int turn = 0; turn < 40 && c.status() != Status::connected; ++turn) {
            spin(100ms);
            if (c.status() != Status::connected) clock.advance(5s);
        }
        ASSERT_TRUE(waitUntil([&] { return c.status() == Status::connected; })) << logLines.str().substr(0, 4000);
        EXPECT_EQ(refusals, 0);
        EXPECT_FALSE(startConversation(c).empty());
        std::istringstream lines(logLines.str());
        int longest = 0;
        for (std::string line; std::getline(lines, line);) longest = std::max(longest, static_cast<int>(line.size()));
        EXPECT_LT(longest, 2048) << "a server's reason is quoted short";
        EXPECT_EQ(logLines.str().find(std::string(2048, 'R')), std::string::npos);
        client.reset();
    }
}

TEST_F(AIAgentSocket, DisconnectEndsTheConnectionUntilTheNextConnect) {
    auto& c = connected();
    c.disconnect();
    EXPECT_EQ(c.status(), Status::disconnected);
    EXPECT_NE(logLines.str().find("debug|socket status disconnected: [\"io client disconnect\"]"), std::string::npos);
    ASSERT_TRUE(waitUntil([] { return control("agent/connections").toObject().value("count").toInt() == 0; }));
    c.connect(token, true);
    ASSERT_TRUE(waitUntil([&] { return c.status() == Status::connected; }));
}

TEST_F(AIAgentSocket, UndecodableServerEventsAreLoggedAndDropped) {
    auto& c = connected();
    std::ostringstream dump;
    auto* previous = std::cout.rdbuf(dump.rdbuf());
    control("agent/push", {{"data", QJsonObject{{"arguments", QJsonArray{QJsonObject{{"messages", QJsonArray{}}}}}}}});
    const bool logged = waitUntil([&] { return logLines.str().find("onExternalMessage") != std::string::npos; });
    std::cout.rdbuf(previous);
    ASSERT_TRUE(logged);
    EXPECT_NE(logLines.str().find("error|onExternalMessage: keyNotFound"), std::string::npos) << logLines.str();
    EXPECT_NE(dump.str().find("replyToMessageId"), std::string::npos);
    spin(100ms);
    EXPECT_TRUE(updates.empty());
    EXPECT_EQ(c.status(), Status::connected);
}

// A server that sends what the client cannot use without pause: each kind writes its burst of
// lines, and the rest is counted in one line when the connection ends (or a minute has passed).
TEST_F(AIAgentSocket, AFloodOfAnyKindFromTheServerWritesAFewLinesThenACount) {
    // The decoding error quotes the unknown card version, which here is a credential.
    const QJsonObject message{{"messageId", "m1"}, {"cardVersion", "Bearer sk-FLOODSECRET-1"}};
    const QJsonObject event{{"replyToMessageId", "r1"}, {"messages", QJsonArray{message}}};
    struct Row {
        const char* kind;
        std::string line;  // how each shown line starts
        int shown;
        std::string summary;
    };
    constexpr int kFlood = 2000;
    const Row rows[] = {
        {"event", "error|onExternalMessage: ", 5, "error|onExternalMessage: (1995 similar errors not shown)"},
        {"binary", "error|SocketEngine: Ignoring a binary frame", 5,
         "error|SocketEngine: Ignoring binary frames (1995 similar errors not shown)"},
        // The pings of one turn are answered (and logged) once.
        {"ping", "debug|socket did send ping: ", 0, ""},
    };
    const auto count = [](const std::string& text, const std::string& part) {
        int found = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
        return found;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        logLines.str("");
        auto& c = connected();
        std::ostringstream dump;
        auto* previous = std::cout.rdbuf(dump.rdbuf());
        control("agent/flood", {{"kind", row.kind}, {"count", kFlood}, {"data", QJsonObject{{"arguments", QJsonArray{event}}}}});
        // Answered after every frame of the flood has arrived.
        const auto agents = runTask(c.listPublishedAgentConfigs());
        std::cout.rdbuf(previous);
        EXPECT_FALSE(agents.empty());
        EXPECT_EQ(c.status(), Status::connected);
        std::string text = logLines.str();
        const int shown = count(text, "\n" + row.line) + (text.rfind(row.line, 0) == 0 ? 1 : 0);
        if (row.shown > 0) {
            EXPECT_EQ(shown, row.shown) << text.substr(0, 4000);
        } else {
            EXPECT_GE(shown, 1) << text.substr(0, 4000);
            EXPECT_LE(shown, 10) << text.substr(0, 4000);
        }
        EXPECT_LT(text.size(), 20'000u);
        if (std::string(row.kind) == "event") {
            EXPECT_EQ(count(dump.str(), "DecodingError."), 5) << dump.str();
            EXPECT_NE(dump.str().find("invalid String value Bearer <redacted>"), std::string::npos) << dump.str();
            EXPECT_EQ(dump.str().find("FLOODSECRET"), std::string::npos);
            EXPECT_EQ(text.find("FLOODSECRET"), std::string::npos);
        }
        client.reset();
        text = logLines.str();
        if (!row.summary.empty()) EXPECT_NE(text.find(row.summary), std::string::npos) << text.substr(0, 4000);
    }
}

// A server that sends pings or valid events by the tens of thousands: the main thread takes them
// in short turns, the pings are answered, each streamed message reaches the owner in its last
// state without one hand-over per event, and the connection stays usable.
TEST_F(AIAgentSocket, FloodsOfPingsAndEventsAreTakenInShortTurns) {
    auto& c = connected();
    const QJsonObject message{{"messageId", "FLOODED-1"}, {"cardVersion", "v1"}, {"author", "assistant"},
                              {"messageType", "Chat"}, {"actionCards", QJsonArray{}}, {"replyToMessageId", "R-1"},
                              {"text", "the latest text"}, {"createAt", "2026-12-16T06:00:00.000Z"},
                              {"status", "generating"}, {"conversationId", "C-1"}};
    const QJsonObject event{{"arguments", QJsonArray{QJsonObject{{"replyToMessageId", "R-1"}, {"messages", QJsonArray{message}}}}}};
    struct Row {
        const char* kind;
        int count;
    };
    for (const Row row : {Row{"ping", 100'000}, Row{"event", 61'000}}) {
        SCOPED_TRACE(row.kind);
        updates.clear();
        logLines.str("");
        nuvlo::testing::MainThreadTurns turns;
        control("agent/flood", {{"kind", row.kind}, {"count", row.count}, {"data", event}});
        // Answered after every frame of the flood has arrived.
        EXPECT_FALSE(runTask(c.listPublishedAgentConfigs(), std::chrono::milliseconds(60s)).empty());
        spin(50ms);
        EXPECT_LT(turns.longest(), 100ms) << "the longest turn of the main thread";
        EXPECT_EQ(c.status(), Status::connected);
        if (std::string(row.kind) == "event") {
            ASSERT_FALSE(updates.empty());
            EXPECT_LT(updates.size(), static_cast<std::size_t>(row.count) / 20) << "one hand-over per event";
            const auto& last = updates.back().units.back().arguments.back().messages.back();
            EXPECT_EQ(last.messageID, "FLOODED-1");
            EXPECT_EQ(last.text, "the latest text");
        }
        EXPECT_LT(logLines.str().size(), 20'000u);
    }
}

// The token is in the connection URL only: no log line, at any level, shows it.
TEST_F(AIAgentSocket, LogsNeitherTheTokenNorTheURLAndNothingWhenOff) {
    auto& c = connected();
    const std::string conversationID = startConversation(c);
    runTask(nuvlo::store::newMessage<std::string>(c, capturePayload(conversationID, "LOGGED-1")));
    c.connect("wrong-" + token, true);
    ASSERT_TRUE(waitUntil([&] { return c.status() == Status::error; }));
    const std::string lines = logLines.str();
    EXPECT_NE(lines.find("debug|socket connected"), std::string::npos);
    EXPECT_NE(lines.find("info|SocketManager: "), std::string::npos);
    EXPECT_EQ(lines.find(token), std::string::npos);
    EXPECT_EQ(lines.find("nuvloai-sio"), std::string::npos);
    EXPECT_EQ(lines.find("Bearer"), std::string::npos);

    logLines.str("");
    c.connect(token, false);
    ASSERT_TRUE(waitUntil([&] { return c.status() == Status::connected; }));
    startConversation(c);
    c.disconnect();
    EXPECT_TRUE(logLines.str().empty()) << logLines.str();
    EXPECT_FALSE(c.logger().log());
    c.connect(token, true);
    EXPECT_TRUE(c.logger().log());
}

}  // namespace
