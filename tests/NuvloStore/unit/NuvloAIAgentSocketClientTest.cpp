/*
 * Exercises the socket client without a server, and the logger that goes with it. The client tests
 * stay on paths that end before a connection exists: a host that cannot be used, and requests made
 * before the first connect. The logger tests send lines into a string stream, either through a
 * logger of their own or through a sink added to the runtime's log, and compare the captured text.
 * They also check that message callables are not run when nothing would be written.
 */
#include <gtest/gtest.h>

#include <QCoroTask>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketClient.h"
#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketNewMessage.h"
#include "NuvloRuntime/Logging.h"
#include "support/RunTask.h"

namespace {

using nuvlo::store::NuvloAIAgentSocketClient;
using nuvlo::store::NuvloAIAgentSocketLogger;
using Status = NuvloAIAgentSocketClient::Status;
using nuvlo::store::AIAgentSocketError;

// Collects log output in memory. The sink keeps a reference to the stream, so the stream is
// declared before the logger and outlives it, and an instance must stay where it was built: after
// a move the sink would still write to the old stream.
struct CapturedLog {
    std::ostringstream lines;
    std::shared_ptr<spdlog::logger> logger;

    CapturedLog() {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(lines);
        // Only level and message, with no time stamp, so that the output can be compared as a
        // whole.
        sink->set_pattern("%l|%v");
        logger = std::make_shared<spdlog::logger>("NuvloAIAgentSocket-test", sink);
        // spdlog starts a logger at info level, which would drop the debug line that a test
        // expects.
        logger->set_level(spdlog::level::trace);
    }
};

TEST(NuvloAIAgentSocketClient, StatusTexts) {
    const std::pair<Status, std::string_view> texts[] = {{Status::connected, "Connected"},
                                                         {Status::disconnected, "Disconnected"},
                                                         {Status::reconnecting, "Reconnecting"},
                                                         {Status::error, "Error"}};
    for (const auto& [status, text] : texts) EXPECT_EQ(nuvlo::store::toString(status), text);
    EXPECT_STREQ(AIAgentSocketError(AIAgentSocketError::Code::socketNil).what(), "Socket is nil");
}

// An unusable host is reported through the status; each assignment reaches the subscribers,
// also when the value stays the same.
TEST(NuvloAIAgentSocketClient, PublishesEveryStatusAssignment) {
    NuvloAIAgentSocketClient client({.aiActionDomain = [] { return std::string(); }});
    std::vector<Status> seen;
    auto subscription = client.subscribeStatus([&](const Status& status) { seen.push_back(status); });
    client.connect("token", false);
    client.connect("token", false);
    // Exactly two entries: subscribing does not replay the initial disconnected status, and a
    // failed connect reports no reconnecting step before the error.
    EXPECT_EQ(seen, (std::vector<Status>{Status::error, Status::error}));
    EXPECT_EQ(client.socket(), nullptr);
}

// Before the first connect there is no socket: each request ends at once with its own outcome.
TEST(NuvloAIAgentSocketClient, RequestsWithoutASocket) {
    // The host is well formed here, so the outcomes below come from the absent connection and not
    // from a bad address.
    NuvloAIAgentSocketClient client({.aiActionDomain = [] { return std::string("127.0.0.1:9"); }});
    EXPECT_EQ(client.status(), Status::disconnected);
    client.disconnect();  // nothing to do
    EXPECT_EQ(client.status(), Status::disconnected);
    EXPECT_EQ(client.socket(), nullptr);

    // Listing configs answers with an empty list where the other requests throw, so a caller
    // cannot tell this state from a server that has none.
    EXPECT_TRUE(nuvlo::testing::runTask(client.listPublishedAgentConfigs()).empty());
    EXPECT_THROW(nuvlo::testing::runTask(client.startConversationInWorkspace({})), nuvlo::store::ConversationIDInvalidError);

    // The parameter is auto because the requests return tasks of different result types, and it is
    // moved on because a QCoro task cannot be copied. An exception of another type leaves the
    // lambda and fails the test.
    const auto expectSocketNil = [](auto task) {
        try {
            nuvlo::testing::runTask(std::move(task));
            ADD_FAILURE() << "no error";
        } catch (const AIAgentSocketError& error) {
            EXPECT_EQ(error.code(), AIAgentSocketError::Code::socketNil);
        }
    };
    expectSocketNil(client.syncConversation({"c1"}));
    expectSocketNil(client.listConversationMessages({}));
    expectSocketNil(nuvlo::store::newMessage<std::string>(client, {}));
    expectSocketNil(client.executeToolConfig({"t", "in"}));
    expectSocketNil(client.clearConversation({"c1"}));
}

// The messages servers refuse a token with, told apart from other refusals.
TEST(NuvloAIAgentSocketClient, OnlyAnUnauthorizedConnectErrorRefusesTheCredentials) {
    struct Case {
        const char* message;
        bool refuses;
    };
    // The accepted cases need a match that ignores letter case, finds the word inside a longer
    // text and knows both spellings: "jwt unauthorised: expired" counts, while an empty message
    // does not.
    for (const Case& refusal : {Case{"unauthorized", true}, Case{"Unauthorized", true}, Case{"jwt unauthorised: expired", true},
                                Case{"Invalid namespace", false}, Case{"Connection refused", false},
                                Case{"server full", false}, Case{"", false}}) {
        EXPECT_EQ(NuvloAIAgentSocketClient::refusesCredentials(refusal.message), refusal.refuses) << refusal.message;
    }
}

TEST(NuvloAIAgentSocketLogger, WritesTypedLinesAndNothingWhenOff) {
    CapturedLog captured;
    NuvloAIAgentSocketLogger logger(captured.logger);
    // The text comes from a callable so that it is built only when the line will be written. The
    // type is the second argument but leads the line, giving "SocketManager: Connecting".
    logger.logMessage([] { return std::string("Connecting"); }, "SocketManager");
    logger.logErrorMessage([] { return std::string("Engine closed"); }, "SocketEngine");
    logger.logDebug("socket connected");
    logger.logError(AIAgentSocketError(AIAgentSocketError::Code::socketNil), "onExternalMessage");
    EXPECT_EQ(captured.lines.str(),
              "info|SocketManager: Connecting\n"
              "error|SocketEngine: Engine closed\n"
              "debug|socket connected\n"
              "error|onExternalMessage: Socket is nil\n");

    // The switch is separate from the spdlog level, which still lets everything through here.
    logger.setLog(false);
    bool built = false;
    logger.logMessage([&] { built = true; return std::string("x"); }, "SocketManager");
    logger.logErrorMessage([&] { built = true; return std::string("x"); }, "SocketManager");
    logger.logDebug("quiet");
    logger.logError(AIAgentSocketError(AIAgentSocketError::Code::socketNil), "onExternalMessage");
    EXPECT_FALSE(built);
    // The four earlier lines are still in the stream, so this searches for the new text instead of
    // expecting an empty stream.
    EXPECT_EQ(captured.lines.str().find("quiet"), std::string::npos);
}

// Without a logger of its own it writes to the component's log, through the redacting sink.
TEST(NuvloAIAgentSocketLogger, WritesToTheComponentLog) {
    std::ostringstream stream;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(stream);
    sink->set_pattern("[%n] %l|%v");
    nuvlo::runtime::addLogSink(sink);
    NuvloAIAgentSocketLogger logger;
    logger.logMessage([] { return std::string("Handling Authorization: Bearer abc.def"); }, "SocketClient");
    // The sink refers to the local stream, so it has to leave the shared log before the stream is
    // destroyed; otherwise a later log line would write to a dead object.
    nuvlo::runtime::removeLogSink(sink);
    // Only the token is replaced; the header name and "Bearer" stay readable.
    EXPECT_EQ(stream.str(), "[NuvloAIAgentSocket] info|SocketClient: Handling Authorization: Bearer <redacted>\n");
}

TEST(NuvloAIAgentSocketLogger, SkipsBuildingMessagesTheLogDoesNotWant) {
    CapturedLog captured;
    // logMessage writes at info, which is below err, so the callable must not run even though
    // logging was not switched off.
    captured.logger->set_level(spdlog::level::err);
    NuvloAIAgentSocketLogger logger(captured.logger);
    bool built = false;
    logger.logMessage([&] { built = true; return std::string("x"); }, "SocketManager");
    EXPECT_FALSE(built);
    EXPECT_TRUE(captured.lines.str().empty());
}

}  // namespace
