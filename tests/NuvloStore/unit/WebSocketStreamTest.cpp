#include <gtest/gtest.h>

#include <QSslConfiguration>

#include <string>
#include <vector>

#include "NuvloStore/WorkspaceSocket/WebSocketStream.h"
#include "Platform/Network/WebSocketLimits.h"
#include "WorkspaceSocketTestSupport.h"

namespace {

using namespace workspace_socket_test;
using nuvlo::store::WebSocketFrame;
using nuvlo::store::WebSocketStream;
using namespace nuvlo::socketsupport;

OutgoingMessage<MessageType::HelloData> hello(std::string userID) {
    return makeMessage<MessageType::HelloData>(std::nullopt, std::nullopt, MessageAction::message,
                                               OutgoingMessagePath::hello, MessageType::HelloData{std::move(userID)});
}

std::string userOf(const TestWebSocketServer::Connection& connection, std::size_t index) {
    return std::string(connection.frame(index).at("data").at("userId").as_string());
}

class WebSocketStreamTest : public ::testing::Test {
protected:
    std::shared_ptr<WebSocketStream> makeStream() {
        return std::make_shared<WebSocketStream>(server.url(), QSslConfiguration());
    }

    TestWebSocketServer server;
    LogCapture log;
    StreamReader reader;
};

TEST_F(WebSocketStreamTest, HoldsMessagesBackUntilTheConnectionOpensThenSendsThemInOrder) {
    auto stream = makeStream();
    stream->send(hello("u1"));
    stream->send(hello("u2"));
    EXPECT_FALSE(stream->isSocketOpen());
    ::testing::internal::CaptureStdout();
    auto reading = readAll(stream, reader);
    ASSERT_TRUE(server.waitForFrames(2));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Web socket opened\n");
    EXPECT_TRUE(stream->isSocketOpen());
    EXPECT_EQ(userOf(server.connection(0), 0), "u1");
    EXPECT_EQ(userOf(server.connection(0), 1), "u2");
    const auto lines = log.records("WebSocketStream");
    std::vector<std::string> queued;
    for (const auto& record : lines) {
        if (record.text.rfind("send queued message: ", 0) == 0) {
            EXPECT_EQ(record.level, spdlog::level::info);
            queued.push_back(record.text);
        }
    }
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].rfind("send queued message: path connect_hello, id ", 0), 0u) << queued[0];

    // Once open, a message goes at once, after the queued ones.
    stream->send(hello("u3"));
    ASSERT_TRUE(server.waitForFrames(3));
    EXPECT_EQ(userOf(server.connection(0), 2), "u3");
    EXPECT_TRUE(log.contains("WebSocketStream", spdlog::level::info, "send message: path connect_hello, id "));
    // Bodies reach the debug log only.
    for (const auto& record : log.records("WebSocketStream")) {
        const bool hasBody = record.text.find("\"userId\"") != std::string::npos;
        EXPECT_EQ(hasBody, record.level == spdlog::level::debug) << record.text;
    }
    stream->cancel();
    EXPECT_TRUE(waitUntil([&] { return reader.ended; }));
}

TEST_F(WebSocketStreamTest, DeliversTextAndBinaryFramesUnchangedThenTheReceiveError) {
    auto stream = makeStream();
    auto reading = readAll(stream, reader);
    ASSERT_TRUE(server.waitForConnections(1));
    ASSERT_TRUE(waitUntil([&] { return stream->isSocketOpen(); }));
    auto* peer = server.connection(0).socket;
    peer->sendTextMessage("first ✓");
    peer->sendBinaryMessage(QByteArray("\x00\x01\xff", 3));
    peer->sendTextMessage("{}");
    ::testing::internal::CaptureStdout();
    peer->close(QWebSocketProtocol::CloseCodePolicyViolated);
    ASSERT_TRUE(waitUntil([&] { return reader.ended; }));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Web socket closed, reason: Unknown\n");
    const std::vector<WebSocketFrame> expected{{WebSocketFrame::Kind::text, "first ✓"},
                                               {WebSocketFrame::Kind::binary, std::string("\x00\x01\xff", 3)},
                                               {WebSocketFrame::Kind::text, "{}"}};
    EXPECT_EQ(reader.frames, expected) << "the frames received before the failure come first";
    ASSERT_TRUE(reader.error);
    EXPECT_NE(reader.error->find("1008"), std::string::npos) << *reader.error;
    EXPECT_FALSE(stream->isSocketOpen());
}

TEST_F(WebSocketStreamTest, AMessageBeyondTheCapClosesTheConnectionAfterThoseWithinIt) {
    auto stream = makeStream();
    auto reading = readAll(stream, reader);
    ASSERT_TRUE(server.waitForConnections(1));
    ASSERT_TRUE(waitUntil([&] { return stream->isSocketOpen(); }));
    auto* peer = server.connection(0).socket;
    const auto cap = static_cast<qsizetype>(nuvlo::platform::kWorkspaceSocketMessageLimit);
    ::testing::internal::CaptureStdout();
    peer->sendTextMessage(QString(cap, u'a'));
    peer->sendTextMessage(QString(cap + 1, u'b'));
    const bool ended = waitUntil([&] { return reader.ended; });
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    ASSERT_EQ(reader.frames.size(), 1u);
    EXPECT_EQ(reader.frames[0].data.size(), static_cast<std::size_t>(cap));
    ASSERT_TRUE(reader.error);
    EXPECT_NE(reader.error->find("(code 1009)"), std::string::npos) << *reader.error;
}

TEST_F(WebSocketStreamTest, TheCloseLineShowsTheReasonAsJSON) {
    const std::vector<std::pair<QString, std::string>> cases{
        {R"({"why":"bye"})", R"({"why":"bye"})"},
        {"plain words", "none"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].second);
        StreamReader caseReader;
        auto stream = makeStream();
        auto reading = readAll(stream, caseReader);
        ASSERT_TRUE(server.waitForConnections(i + 1));
        ASSERT_TRUE(waitUntil([&] { return stream->isSocketOpen(); }));
        ::testing::internal::CaptureStdout();
        server.connection(i).socket->close(QWebSocketProtocol::CloseCodeNormal, cases[i].first);
        ASSERT_TRUE(waitUntil([&] { return caseReader.ended; }));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Web socket closed, reason: " + cases[i].second + "\n");
    }
}

TEST_F(WebSocketStreamTest, AfterTheConnectionEndedNothingMoreIsSentOrKept) {
    auto stream = makeStream();
    auto reading = readAll(stream, reader);
    ASSERT_TRUE(server.waitForConnections(1));
    server.connection(0).socket->close();
    ASSERT_TRUE(waitUntil([&] { return reader.ended; }));
    stream->send(hello("late"));
    EXPECT_TRUE(log.contains("WebSocketStream", spdlog::level::err, "send dropped, the connection has ended"));
    EXPECT_TRUE(server.connection(0).received.empty());
}

TEST_F(WebSocketStreamTest, AMessageThatIsNotUTF8IsLoggedAndDropped) {
    auto stream = makeStream();
    auto reading = readAll(stream, reader);
    stream->send(hello("bad \xff byte"));
    stream->send(hello("good"));
    ASSERT_TRUE(server.waitForFrames(1));
    spin(std::chrono::milliseconds(50));
    ASSERT_EQ(server.connection(0).received.size(), 1u);
    EXPECT_EQ(userOf(server.connection(0), 0), "good");
    EXPECT_TRUE(log.contains("WebSocketStream", spdlog::level::err, "The message is not valid UTF-8 text."));
    stream->cancel();
    EXPECT_TRUE(waitUntil([&] { return reader.ended; }));
}

TEST_F(WebSocketStreamTest, CancellingEndsTheReaderWithoutErrorAndClosesTheConnection) {
    auto stream = makeStream();
    auto reading = readAll(stream, reader);
    ASSERT_TRUE(server.waitForConnections(1));
    ASSERT_TRUE(waitUntil([&] { return stream->isSocketOpen(); }));
    stream->cancel();
    ASSERT_TRUE(waitUntil([&] { return reader.ended; }));
    EXPECT_EQ(reader.error, std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return server.connection(0).disconnected; }));
}

TEST_F(WebSocketStreamTest, ClosingSendsWhatWasSentThenClosesNormallyAndEndsTheReader) {
    auto stream = makeStream();
    auto reading = readAll(stream, reader);
    ASSERT_TRUE(server.waitForConnections(1));
    ASSERT_TRUE(waitUntil([&] { return stream->isSocketOpen(); }));
    stream->send(hello("last"));
    stream->close();
    EXPECT_TRUE(stream->hasFinished());
    ASSERT_TRUE(waitUntil([&] { return reader.ended; }));
    EXPECT_EQ(reader.error, std::nullopt);
    auto& peer = server.connection(0);
    ASSERT_TRUE(waitUntil([&] { return peer.disconnected; }));
    ASSERT_EQ(peer.received.size(), 1u);
    EXPECT_EQ(userOf(peer, 0), "last");
    EXPECT_EQ(peer.socket->closeCode(), QWebSocketProtocol::CloseCodeNormal);
    // A frame the peer sends while the close is under way reaches no reader.
    EXPECT_TRUE(reader.frames.empty());
}

TEST_F(WebSocketStreamTest, AConnectionThatCannotOpenFailsTheReader) {
    QUrl closedPort = server.url();
    closedPort.setPort(1);  // nothing listens there
    auto stream = std::make_shared<WebSocketStream>(closedPort, QSslConfiguration());
    stream->send(hello("never"));
    ::testing::internal::CaptureStdout();
    auto reading = readAll(stream, reader);
    ASSERT_TRUE(waitUntil([&] { return reader.ended; }));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "neither opened nor closed";
    ASSERT_TRUE(reader.error);
    EXPECT_NE(reader.error->find("could not be opened"), std::string::npos) << *reader.error;
}

TEST_F(WebSocketStreamTest, TheLoggedLinkHidesTheToken) {
    QUrl withToken = server.url();
    withToken.setQuery("authToken=Bearer%20secret-token-value", QUrl::StrictMode);
    WebSocketStream stream(withToken, QSslConfiguration());
    const auto lines = log.records("WebSocketStream");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].text.rfind("initing websocket: ws://127.0.0.1:", 0), 0u) << lines[0].text;
    for (const auto& line : lines) EXPECT_EQ(line.text.find("secret-token-value"), std::string::npos) << line.text;
}

}  // namespace
