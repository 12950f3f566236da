/*
 * Runs a NuvloWebSocket against a local WebSocket peer and checks which envelopes it sends, when
 * it replaces a connection and what it passes to its owner. The fixture routes each stream the
 * client asks for to the test server, keeps the link the client formed, and records the path of
 * each message the handler gets. Two kinds of time are in play: the client's timers follow a
 * manual clock that moves only when a test advances it, while frames travel in real time and have
 * to be awaited. A typical test connects, lets the peer acknowledge with chosen intervals, moves
 * the clock to just before and then onto a deadline, and compares the frames that arrived on each
 * connection, numbered from 0 in order of arrival.
 */
#include <gtest/gtest.h>

#include <QSslConfiguration>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "NuvloStore/WorkspaceSocket/NuvloWebSocket.h"
#include "NuvloStore/WorkspaceSocket/WebSocketStream.h"
#include "NuvloRuntime/ManualClock.h"
#include "WorkspaceSocketTestSupport.h"

namespace {

using namespace workspace_socket_test;
using namespace std::chrono_literals;
using nuvlo::runtime::ManualClock;
using nuvlo::socketsupport::IncomingMessagePath;
using nuvlo::store::NuvloWebSocket;
using nuvlo::store::WebSocketStream;

// The intervals are in seconds and go out as plain JSON numbers, so a test can also pass zero,
// negative or huge values. With ("c1", 10, 30, 20) the client says hello every 10 s, gives up 30 s
// after the last hello acknowledgement and reports its room status every 20 s.
std::string connectSuccess(const std::string& connectionID, std::int64_t hello, std::int64_t dead, std::int64_t roomHello) {
    return R"({"id":"s1","action":"message","path":"connect_success","data":[{"connectionId":")" + connectionID +
           R"(","hello_interval":)" + std::to_string(hello) + R"(,"dead_interval":)" + std::to_string(dead) +
           R"(,"max_retry_connection":3,"retry_connection_interval":5,"room_status_hello_interval":)" +
           std::to_string(roomHello) +
           R"(,"room_status_dead_interval":60,"join_room_max_retry_counts":3,"join_room_max_retry_interval":5,)"
           R"("list_room_interval":15}]})";
}

// Its data array is what makes it count: an acknowledgement without data does not restart the dead
// countdown. The connectionId stays c1 even where a test sends it on a connection acknowledged as
// c9, which is still expected to count as healthy.
const std::string kHelloAck = R"({"id":"s2","action":"message","path":"connect_hello_ack","data":[{"connectionId":"c1"}]})";

// The room ID goes in exactly as given, so tests can send malformed ones. Both IDs matter to the
// client, because its room heartbeat is built from this acknowledgement and not from the join
// call.
std::string joinRoomAck(const std::string& roomID, const std::string& memberID) {
    return R"({"id":"s3","action":"message","path":"join_room_ack","data":[{"memberId":")" + memberID +
           R"(","status":{"mode":"online"},"roomId":")" + roomID + R"(","connectionId":"c1"}]})";
}

// Decodes and reaches the handler without changing any timer a test looks at, so it also serves as
// an end marker: sent after a flood on the same connection, its arrival shows that the flood has
// been worked through.
const std::string kChangeNotify =
    R"({"id":"s4","action":"notification","path":"change_notify","data":[{"codes":{"k":{"version":1,)"
    R"("latestChangeEvent":{"event":"MemberLeft"},"trigger":{}}}}]})";

class NuvloWebSocketTest : public ::testing::Test {
protected:
    // The handler keeps only the path, which is enough to check what arrived and in which order.
    // Calling settings() here is possible because the members it refers to are declared before the
    // socket and so are already constructed.
    NuvloWebSocketTest()
        : socket([this](const NuvloWebSocket::IncomingMessageType& message) { received.push_back(message.path()); },
                 settings()) {}

    // Builds a fresh copy on each call, so a test can change one callback for a client of its own.
    // The copies still share the fixture's clock, host and list of links through the captured
    // this.
    NuvloWebSocket::Settings settings() {
        NuvloWebSocket::Settings settings;
        // Reads the member at the time of the call, so a test can assign wsDomain between two
        // initSocket calls and the next link uses the new host.
        settings.wsDomain = [this] { return wsDomain; };
        settings.clock = &clock;
        settings.random = [] { return 0.5; };  // back-off waits without spread
        // The client's own link is kept; the connection goes to the test peer with its query.
        settings.makeStream = [this](const QUrl& url) {
            // Recorded before the connection is diverted, in fully encoded form, so that escapes
            // such as %20 and %26 can be compared. An empty list means the client never asked for
            // a stream.
            links.push_back(url.toString(QUrl::FullyEncoded).toStdString());
            return std::make_shared<WebSocketStream>(server.url(url), QSslConfiguration());
        };
        return settings;
    }

    // Connects and waits for the connect envelope.
    TestWebSocketServer::Connection& connect(std::size_t index = 0) {
        // The index must equal the number of connections made so far, since it names the one this
        // call creates. The check is an EXPECT because an ASSERT returns without a value and
        // cannot be used in a function that returns a reference.
        socket.initSocket("tok", "u1");
        EXPECT_TRUE(server.waitForFrames(1, index));
        return server.connection(index);
    }

    void serverSends(TestWebSocketServer::Connection& connection, const std::string& text) {
        // Progress is measured against the count before the send, as the list grows over the whole
        // test. Only frames that reach the fixture's handler can end the wait, so tests send
        // binary or unreadable frames, and those meant for a replaced handler, straight through
        // the peer's socket.
        const std::size_t before = received.size();
        connection.socket->sendTextMessage(QString::fromStdString(text));
        EXPECT_TRUE(waitUntil([&] { return received.size() > before; })) << text;
    }

    // Moves the clock and lets what the timers sent arrive.
    void advance(std::chrono::milliseconds by) {
        // Advancing by 30 s costs about 20 ms of real time. The reverse holds too: spin and
        // waitUntil let frames travel but bring no timer of the client closer to its deadline.
        clock.advance(by);
        spin(20ms);
    }

    // A snapshot that does not wait for anything: wait for the frames or advance the clock first,
    // or a frame still on its way is missing from the result.
    std::vector<std::string> pathsSent(std::size_t index = 0) {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < server.connection(index).received.size(); ++i) {
            paths.push_back(server.connection(index).path(i));
        }
        return paths;
    }

    TestWebSocketServer server;
    LogCapture log;
    ManualClock clock;
    std::string wsDomain = "ws.example.test";
    std::vector<std::string> links;
    // Collects across all connections of the fixture's client and is not emptied by a reconnect,
    // so tests clear it or compare with an earlier size.
    std::vector<IncomingMessagePath> received;
    // Declared last, so it is constructed after and destroyed before the server, clock and lists
    // that its callbacks use. Moved further up, it could still call into members that are already
    // gone while it shuts down.
    NuvloWebSocket socket;
};

TEST_F(NuvloWebSocketTest, TheLinkCarriesTheBearerTokenForTheWebsocketHost) {
    socket.initSocket("eyJ.abc-_9", "u1");
    // Unescaped, the ampersand would end the value, and the query would carry authToken=Bearer odd
    // plus a second parameter token=x. The expected %26 and %3D keep it one value.
    socket.initSocket("odd&token=x", "u1");
    wsDomain = "127.0.0.1:18443";
    socket.initSocket("t", "u1");
    // Compared without waiting for the network, because the stream is asked for within initSocket
    // itself. The third entry also shows that a port in the host is kept.
    EXPECT_EQ(links, (std::vector<std::string>{"wss://ws.example.test?authToken=Bearer%20eyJ.abc-_9",
                                               "wss://ws.example.test?authToken=Bearer%20odd%26token%3Dx",
                                               "wss://127.0.0.1:18443?authToken=Bearer%20t"}));
    EXPECT_EQ(socket.token(), "t");
    EXPECT_EQ(socket.userID(), "u1");
}

TEST_F(NuvloWebSocketTest, AHostThatFormsNoLinkMakesNoConnectionButKeepsTheToken) {
    // The space makes the host invalid in a URL, so the client fails before it asks for a stream.
    // The token is stored all the same, while stream() stays null, a state that later calls have
    // to cope with.
    wsDomain = "bad host";
    socket.initSocket("tok", "u1");
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(socket.stream(), nullptr);
    EXPECT_EQ(socket.token(), "tok");
    EXPECT_TRUE(log.contains("NuvloWebSocket", spdlog::level::err, "does not form a valid link"));
    // Without a stream nothing is sent, and nothing fails.
    socket.subscribeWorkspaces({"w1"}, "u1");
    socket.send(NuvloWebSocket::MessageType::connect());
}

TEST_F(NuvloWebSocketTest, TheFirstEnvelopeIsConnectWithTheTokenAndNoData) {
    auto& peer = connect();
    const auto first = peer.frame(0);
    EXPECT_EQ(first.at("path"), "connect");
    // The envelope carries the bare token; the Bearer prefix belongs to the link only.
    EXPECT_EQ(first.at("authorization"), "tok");
    EXPECT_FALSE(first.contains("data"));
    EXPECT_EQ(peer.requestURL.query(QUrl::FullyEncoded).toStdString(), "authToken=Bearer%20tok");
}

TEST_F(NuvloWebSocketTest, HellosGoOutAtTheServiceIntervalWithoutTheToken) {
    auto& peer = connect();
    // Counted from this acknowledgement, hellos are due at 10 s and 20 s. None of them is
    // answered, so the test has to stop before 10 + 30 = 40 s, when the client would replace the
    // connection and the list of paths would stop growing.
    serverSends(peer, connectSuccess("c1", 10, 30, 20));
    EXPECT_EQ(socket.configs()->connectionID, "c1");
    advance(9s);
    EXPECT_EQ(peer.received.size(), 1u) << "the first hello comes one interval after the acknowledgement";
    advance(1s);
    ASSERT_TRUE(server.waitForFrames(2));
    const auto hello = peer.frame(1);
    EXPECT_EQ(hello.at("path"), "connect_hello");
    EXPECT_FALSE(hello.contains("authorization"));
    EXPECT_EQ(hello.at("data").at("userId"), "u1");
    advance(10s);
    EXPECT_EQ(pathsSent(), (std::vector<std::string>{"connect", "connect_hello", "connect_hello"}));
}

TEST_F(NuvloWebSocketTest, ConnectAcknowledgementWithoutSettingsStartsNothingButIsPassedOn) {
    auto& peer = connect();
    // The envelope itself decodes, so the owner still gets it, but the empty array holds no
    // intervals. The client therefore keeps no configuration and has nothing to run a hello timer
    // with.
    serverSends(peer, R"({"id":"s1","action":"message","path":"connect_success","data":[]})");
    EXPECT_TRUE(log.contains("NuvloWebSocket", spdlog::level::err, "invalid data"));
    EXPECT_EQ(socket.configs(), std::nullopt);
    EXPECT_TRUE(socket.timers().empty()) << "no hello timer";
    EXPECT_EQ(received, (std::vector{IncomingMessagePath::connectSuccess}));
}

TEST_F(NuvloWebSocketTest, ASecondConnectAcknowledgementReplacesTheTimers) {
    auto& peer = connect();
    serverSends(peer, connectSuccess("c1", 10, 30, 20));
    serverSends(peer, connectSuccess("c2", 4, 30, 20));
    // The timers are keyed by connection ID, so the entry for c2 does not overwrite the one for
    // c1; the old one has to be removed. Left running, it would add a hello at 10 s and make three
    // instead of two.
    EXPECT_EQ(socket.timers().size(), 1u);
    EXPECT_EQ(socket.timers().count("c2"), 1u);
    advance(10s);
    // Hellos at 4 s and 8 s only: the 10-second timer of c1 stopped.
    EXPECT_EQ(pathsSent(), (std::vector<std::string>{"connect", "connect_hello", "connect_hello"}));
}

TEST_F(NuvloWebSocketTest, NoHelloAcknowledgementWithinTheDeadIntervalMeansANewConnectionThatRejoins) {
    auto& peer = connect();
    serverSends(peer, connectSuccess("c1", 10, 30, 20));
    socket.subscribeWorkspaces({"w1", "w2"}, "u1");
    socket.joinWorkspaceRoom("w1", "m1");
    // Starts the 30 s countdown. The next acknowledgement comes at 29 s, so the connection is
    // still up at 58 s and is replaced at 59 s. The hellos sent in between do not extend it; only
    // answers do.
    serverSends(peer, kHelloAck);
    advance(29s);
    serverSends(peer, kHelloAck);  // restarts the countdown
    advance(29s);
    EXPECT_EQ(server.connectionCount(), 1u);
    advance(1s);
    ASSERT_TRUE(server.waitForFrames(1, 1));
    auto& second = server.connection(1);
    EXPECT_EQ(second.requestURL.query(QUrl::FullyEncoded).toStdString(), "authToken=Bearer%20tok");
    // The old connection left its room and was closed; none of its frames is applied any more.
    EXPECT_TRUE(waitUntil([&] { return peer.disconnected; }));
    // Read after the disconnect, when no further frame can arrive, so the last path is final. The
    // leave has to be sent before the close, or the service would not get it.
    EXPECT_EQ(pathsSent(0).back(), "leave_room") << testing::PrintToString(pathsSent(0));
    EXPECT_EQ(clock.pendingTimers(), 1u) << "only the new connection's countdown runs";

    // Once the new connection is acknowledged, the subscription and the room come back.
    serverSends(second, connectSuccess("c2", 10, 30, 20));
    // The restore waits for the connect acknowledgement and then sends the subscription before the
    // room, so these two follow the connect envelope in a fixed order.
    ASSERT_TRUE(server.waitForFrames(3, 1));
    EXPECT_EQ(pathsSent(1), (std::vector<std::string>{"connect", "subscribe", "join_room"}));
    EXPECT_EQ(boost::json::serialize(second.frame(1).at("data")), R"({"workspaceIds":["w1","w2"],"userId":"u1"})");
    EXPECT_EQ(boost::json::serialize(second.frame(2).at("data")),
              R"({"roomId":"workspace:w1","memberId":"m1","status":{"mode":"online"}})");
    EXPECT_EQ(socket.workspaceID(), "workspace:w1");
    // The heartbeat of the rejoined room runs on the new connection.
    serverSends(second, joinRoomAck("workspace:w1", "m1"));
    advance(20s);
    const auto sent = pathsSent(1);
    // Counts one path instead of comparing the whole list, because the 10-second hellos of c2 go
    // out during the same 20 s.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "room_status"), 1) << testing::PrintToString(sent);
}

TEST_F(NuvloWebSocketTest, AReconnectAsksAgainOnlyWhatTheOwnerStillWants) {
    auto& peer = connect();
    // With hellos 1000 s apart and a dead interval of 3000 s, no hello or replacement gets into
    // the frames compared below. Other tests use the same values for that reason.
    serverSends(peer, connectSuccess("c1", 1000, 3000, 20));
    socket.joinWorkspaceRoom("w1", "m1");
    socket.leaveWorkspaceRoom("w1", "m1");
    socket.reconnect();
    ASSERT_TRUE(server.waitForFrames(1, 1));
    serverSends(server.connection(1), connectSuccess("c2", 1000, 3000, 20));
    // A frame that must not come cannot be awaited, so a stray subscribe or join_room gets 50 ms
    // of real time to show up before the list is compared.
    spin(50ms);
    EXPECT_EQ(pathsSent(1), (std::vector<std::string>{"connect"})) << "no subscription, and the room was left";

    // A new connection the owner starts is a fresh start: nothing is asked again.
    socket.subscribeWorkspaces({"w1"}, "u1");
    // Unlike reconnect(), this drops what was asked before: the subscription to w1 made just above
    // must not appear on connection 2.
    socket.initSocket("tok2", "u1");
    ASSERT_TRUE(server.waitForFrames(1, 2));
    serverSends(server.connection(2), connectSuccess("c3", 1000, 3000, 20));
    spin(50ms);
    EXPECT_EQ(pathsSent(2), (std::vector<std::string>{"connect"}));
    EXPECT_TRUE(waitUntil([&] { return server.connection(1).disconnected; })) << "initSocket closed the previous one";
}

// A network loss that spans two attempts: the attempt that is never acknowledged must not take
// the subscription and the room with it.
TEST_F(NuvloWebSocketTest, TheRestoreSurvivesAnAttemptThatIsNeverAcknowledged) {
    auto& peer = connect();
    serverSends(peer, connectSuccess("c1", 10, 30, 20));
    socket.subscribeWorkspaces({"w1", "w2"}, "u1");
    socket.joinWorkspaceRoom("w1", "m1");
    // From here on the wishes exist only in the client. If it handed them to the next attempt and
    // forgot them, they would be lost with connection 1, which gets no acknowledgement and so
    // never reaches the restore.
    socket.reconnect();
    ASSERT_TRUE(server.waitForFrames(1, 1));
    // The first attempt gets no connect acknowledgement; its countdown starts the next one.
    advance(30s);
    ASSERT_TRUE(server.waitForFrames(1, 2));
    auto& third = server.connection(2);
    serverSends(third, connectSuccess("c3", 10, 30, 20));
    // Three frames: connect, then the subscription and the room, taken over from connection 0
    // across the failed attempt.
    ASSERT_TRUE(server.waitForFrames(3, 2));
    EXPECT_EQ(pathsSent(2), (std::vector<std::string>{"connect", "subscribe", "join_room"}));
    EXPECT_EQ(boost::json::serialize(third.frame(1).at("data")), R"({"workspaceIds":["w1","w2"],"userId":"u1"})");
    EXPECT_EQ(third.frame(2).at("data").at("roomId"), "workspace:w1");
}

// What the owner asks while a reconnect waits for its acknowledgement is the latest wish: the
// restore never sends an older one after it.
TEST_F(NuvloWebSocketTest, ASubscriptionDuringAPendingReconnectIsTheOneThatHolds) {
    auto& peer = connect();
    serverSends(peer, connectSuccess("c1", 10, 30, 20));
    socket.subscribeWorkspaces({"w1"}, "u1");
    socket.joinWorkspaceRoom("w1", "m1");
    socket.reconnect();
    ASSERT_TRUE(server.waitForFrames(1, 1));
    // Asked between the connect envelope and its acknowledgement, while the restore of w1 and its
    // room is still pending. These calls have to replace the pending wishes as well as act on the
    // new connection.
    socket.subscribeWorkspaces({"w1", "w9"}, "u1");
    socket.joinWorkspaceRoom("w9", "m9");
    auto& second = server.connection(1);
    serverSends(second, connectSuccess("c2", 10, 30, 20));
    spin(50ms);
    // Only the last frame of each kind is checked. A request made before the acknowledgement can
    // go out at once and be sent again by the restore, so the number of frames is left open; a
    // restore of the old wish would show up here as ["w1"] or workspace:w1.
    std::optional<std::string> lastSubscription;
    std::optional<std::string> lastRoom;
    for (std::size_t i = 0; i < second.received.size(); ++i) {
        if (second.path(i) == "subscribe") lastSubscription = boost::json::serialize(second.frame(i).at("data"));
        if (second.path(i) == "join_room") lastRoom = std::string(second.frame(i).at("data").at("roomId").as_string());
    }
    EXPECT_EQ(lastSubscription, R"({"workspaceIds":["w1","w9"],"userId":"u1"})") << testing::PrintToString(pathsSent(1));
    EXPECT_EQ(lastRoom, "workspace:w9");
}

// A connection that dies, or is never acknowledged, before its first hello acknowledgement would
// otherwise leave the client without realtime updates for good.
TEST_F(NuvloWebSocketTest, AConnectionWithoutAFirstHelloAcknowledgementIsReplaced) {
    auto& peer = connect();
    // No acknowledgement has set any interval yet, so the client's own limit of 30 s applies: the
    // connection is kept at 29 s and replaced at 30 s.
    advance(29s);
    EXPECT_EQ(server.connectionCount(), 1u);
    advance(1s);
    ASSERT_TRUE(server.waitForFrames(1, 1)) << "no connect acknowledgement within 30 s";

    // Acknowledged but silent: replaced one hello interval and one dead interval after the
    // acknowledgement.
    auto& second = server.connection(1);
    // The first hello goes out only after 10 s, so its answer is due by 10 + 5 = 15 s: the
    // connection stands at 14 s and is replaced at 15 s. Counting the dead interval of 5 s alone
    // would end such a connection before it had said hello.
    serverSends(second, connectSuccess("c2", 10, 5, 20));
    advance(14s);
    EXPECT_EQ(server.connectionCount(), 2u);
    advance(1s);
    ASSERT_TRUE(server.waitForFrames(1, 2));

    // Once the first hello is acknowledged the dead countdown alone watches the connection.
    auto& third = server.connection(2);
    serverSends(third, connectSuccess("c3", 10, 5, 20));
    advance(10s);
    serverSends(third, kHelloAck);
    advance(4s);
    EXPECT_EQ(server.connectionCount(), 3u);
    (void)peer;
}

// A connection that ends by itself is replaced after a back-off, not at the dead countdown; the
// waits grow with every failed attempt (1 s, 2 s, 4 s, ... at most a minute since the previous
// attempt; the first after a long-lived connection goes at once) and start again once a
// connection is healthy.
TEST_F(NuvloWebSocketTest, EndedConnectionsAreReplacedAfterAGrowingBackOff) {
    auto& peer = connect();
    serverSends(peer, connectSuccess("c1", 10, 30, 20));
    serverSends(peer, kHelloAck);
    // The back-off is measured from the previous attempt. After 5 s the first wait of 1 s has long
    // passed, so the replacement needs no further advance of the clock.
    advance(5s);
    peer.socket->close();
    ASSERT_TRUE(server.waitForConnections(2)) << "the first attempt goes at once after a long-lived connection";
    for (std::size_t attempt = 1; attempt <= 7; ++attempt) {
        // The attempt number is also the index of the connection that fails. The shift gives 2 s
        // for attempt 1, then 4, 8, 16 and 32 s; attempts 6 and 7 would give 64 s and 128 s and
        // are cut to 60 s. The clock stands still between connecting and closing, so the full wait
        // is still ahead.
        const auto wait = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(1000 << attempt), 60s);
        ASSERT_TRUE(server.waitForFrames(1, attempt));
        server.connection(attempt).socket->close();
        // Lets the client notice the close and set its back-off before the clock moves; otherwise
        // the advance could pass before there is a timer to fire.
        spin(30ms);
        advance(wait - 100ms);
        // The original connection plus one for each attempt so far, checked 100 ms before the next
        // is due. The last 100 ms then have to bring exactly the next one.
        EXPECT_EQ(server.connectionCount(), attempt + 1) << "attempt " << attempt;
        advance(100ms);
        ASSERT_TRUE(server.waitForConnections(attempt + 2)) << "attempt " << attempt;
    }
    // A healthy connection starts the count again.
    auto& healthy = server.connection(8);
    ASSERT_TRUE(server.waitForFrames(1, 8));
    serverSends(healthy, connectSuccess("c9", 10, 30, 20));
    advance(10s);
    // The hello acknowledgement is what marks the connection as healthy and resets the count. It
    // is then replaced at once, as 10 s have passed since its attempt, and when connection 9 fails
    // the wait is 2 s again, as for attempt 1. Without the reset it would be 60 s.
    serverSends(healthy, kHelloAck);
    healthy.socket->close();
    ASSERT_TRUE(server.waitForConnections(10));
    server.connection(9).socket->close();
    spin(30ms);
    advance(1900ms);
    EXPECT_EQ(server.connectionCount(), 10u);
    advance(100ms);
    ASSERT_TRUE(server.waitForConnections(11));

    // A closed client makes no attempt.
    socket.close();
    spin(30ms);
    // Twice the longest back-off, so an attempt still scheduled after the close would have fired
    // by now.
    advance(120s);
    EXPECT_EQ(server.connectionCount(), 11u);
}

// When the network is known to be back, the client reconnects at once, without waiting for
// the back-off, and asks again for what the owner wants; a closed client does nothing.
TEST_F(NuvloWebSocketTest, AReturnedNetworkReconnectsAtOnce) {
    auto& peer = connect();
    serverSends(peer, connectSuccess("c1", 10, 30, 20));
    socket.subscribeWorkspaces({"w1"}, "u1");
    // The clock is not advanced in this test, so no back-off can elapse and the new connection
    // comes from this call alone. It is made even though the current connection is still up.
    socket.reconnectNow();
    ASSERT_TRUE(server.waitForFrames(1, 1));
    serverSends(server.connection(1), connectSuccess("c2", 10, 30, 20));
    ASSERT_TRUE(server.waitForFrames(2, 1));
    EXPECT_EQ(pathsSent(1), (std::vector<std::string>{"connect", "subscribe"}));

    socket.close();
    socket.reconnectNow();
    spin(50ms);
    EXPECT_EQ(server.connectionCount(), 2u);
}

TEST_F(NuvloWebSocketTest, JoiningARoomStartsItsHeartbeatOnceAcknowledged) {
    auto& peer = connect();
    serverSends(peer, connectSuccess("c1", 1000, 3000, 20));
    socket.joinWorkspaceRoom("w1", "m1");
    // Set by the call itself, before the service has answered, and already with the workspace:
    // prefix that the join envelope uses.
    EXPECT_EQ(socket.workspaceID(), "workspace:w1");
    EXPECT_EQ(socket.memberID(), "m1");
    ASSERT_TRUE(server.waitForFrames(2));
    const auto join = peer.frame(1);
    EXPECT_EQ(join.at("path"), "join_room");
    EXPECT_EQ(join.at("authorization"), "tok");
    EXPECT_EQ(boost::json::serialize(join.at("data")),
              R"({"roomId":"workspace:w1","memberId":"m1","status":{"mode":"online"}})");

    // The member ID differs from the one joined with, to show where the heartbeat takes its data
    // from: it reports m1-acked, and as room only w1, the part after the colon, whereas the join
    // sent workspace:w1.
    serverSends(peer, joinRoomAck("workspace:w1", "m1-acked"));
    advance(20s);
    ASSERT_TRUE(server.waitForFrames(3));
    const auto status = peer.frame(2);
    EXPECT_EQ(status.at("path"), "room_status");
    EXPECT_EQ(status.at("authorization"), "tok");
    EXPECT_EQ(boost::json::serialize(status.at("data")),
              R"({"roomId":"w1","memberId":"m1-acked","status":{"mode":"online"}})");
    advance(20s);
    EXPECT_EQ(peer.received.size(), 4u);

    // A second acknowledgement replaces the heartbeat instead of adding one.
    serverSends(peer, joinRoomAck("workspace:w1", "m1-acked"));
    advance(20s);
    // Connect, join and two heartbeats made four frames; one more period adds one. A heartbeat
    // left over from the first acknowledgement would make it six.
    EXPECT_EQ(peer.received.size(), 5u);
}

TEST_F(NuvloWebSocketTest, RoomAcknowledgementsWithoutAnIDPartAreIgnored) {
    auto& peer = connect();
    serverSends(peer, connectSuccess("c1", 1000, 3000, 20));
    // Taken after the connect acknowledgement, so the timers already running are part of the
    // baseline and any increase would be a room heartbeat.
    const std::size_t timers = clock.pendingTimers();
    // Split at the colons, these IDs leave only empty parts, so there is no room to report on. The
    // messages still reach the owner, which is what serverSends waits for. By contrast w9: splits
    // into w9 and an empty part, and w9 is used.
    for (const char* roomID : {":", "", "::"}) serverSends(peer, joinRoomAck(roomID, "m1"));
    EXPECT_EQ(clock.pendingTimers(), timers);
    serverSends(peer, joinRoomAck("w9:", "m1"));  // the last non-empty part
    advance(20s);
    ASSERT_TRUE(server.waitForFrames(2));
    EXPECT_EQ(peer.frame(1).at("data").at("roomId"), "w9");
}

TEST_F(NuvloWebSocketTest, LeavingBeforeTheConnectAcknowledgementDoesNothing) {
    auto& peer = connect();
    socket.joinWorkspaceRoom("w1", "m1");
    // A leave takes effect only on an acknowledged connection, while a join is sent without one.
    // The room therefore stays set, and no leave_room follows the join_room.
    socket.leaveWorkspaceRoom("w1", "m1");
    spin(50ms);
    EXPECT_EQ(pathsSent(), (std::vector<std::string>{"connect", "join_room"}));
    EXPECT_EQ(socket.workspaceID(), "workspace:w1");
    (void)peer;
}

TEST_F(NuvloWebSocketTest, LeavingARoomStopsItsHeartbeatAndGoesWithoutTheToken) {
    auto& peer = connect();
    serverSends(peer, connectSuccess("c1", 1000, 3000, 20));
    socket.joinWorkspaceRoom("w1", "m1");
    serverSends(peer, joinRoomAck("workspace:w1", "m1"));
    socket.leaveWorkspaceRoom("w1", "m1");
    ASSERT_TRUE(server.waitForFrames(3));
    const auto leave = peer.frame(2);
    EXPECT_EQ(leave.at("path"), "leave_room");
    EXPECT_FALSE(leave.contains("authorization"));
    // The leave names the room with its prefix, as the join does, and reports the member as
    // offline.
    EXPECT_EQ(boost::json::serialize(leave.at("data")),
              R"({"roomId":"workspace:w1","memberId":"m1","status":{"mode":"offline"}})");
    EXPECT_EQ(socket.workspaceID(), std::nullopt);
    // Three heartbeat periods of 20 s, so a timer that survived the leave would have sent three
    // more frames.
    advance(60s);
    EXPECT_EQ(peer.received.size(), 3u) << "no heartbeat after the leave";
}

TEST_F(NuvloWebSocketTest, CloseLeavesTheRoomStopsEveryTimerAndEndsTheConnection) {
    auto& peer = connect();
    serverSends(peer, connectSuccess("c1", 10, 30, 20));
    serverSends(peer, kHelloAck);
    socket.joinWorkspaceRoom("w1", "m1");
    serverSends(peer, joinRoomAck("workspace:w1", "m1"));
    serverSends(peer, joinRoomAck("workspace:w1", "m1"));  // replaces the heartbeat
    // Makes sure that the zero after the close means something: timers were running until then.
    ASSERT_GT(clock.pendingTimers(), 0u);
    socket.close();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_EQ(socket.workspaceID(), std::nullopt);
    // Connect, join_room and leave_room. The clock has not moved since the acknowledgement, so no
    // hello or heartbeat shifts the leave away from index 2.
    ASSERT_TRUE(server.waitForFrames(3));
    const auto leave = peer.frame(2);
    EXPECT_EQ(leave.at("path"), "leave_room");
    EXPECT_EQ(leave.at("data").at("roomId"), "workspace:w1");
    EXPECT_EQ(leave.at("data").at("status").at("mode"), "offline");
    EXPECT_FALSE(leave.contains("authorization"));
    EXPECT_TRUE(waitUntil([&] { return peer.disconnected; })) << "the leave went out, then the close";
    EXPECT_TRUE(socket.stream()->hasFinished()) << "the receive loop has ended";

    // Nothing of the closed connection reaches the owner, and nothing more is sent.
    received.clear();
    peer.socket->sendTextMessage(QString::fromStdString(kChangeNotify));
    spin(50ms);
    EXPECT_TRUE(received.empty());
    // The stream object still exists after the close but has finished, so the envelope is dropped
    // with a log line that names its path.
    socket.send(NuvloWebSocket::MessageType::hello({"u1"}));
    EXPECT_TRUE(log.contains("WebSocketStream", spdlog::level::err, "send dropped, the connection has ended: path connect_hello"));
    advance(120s);
    EXPECT_EQ(peer.received.size(), 3u);
    EXPECT_EQ(server.connectionCount(), 1u);
}

TEST_F(NuvloWebSocketTest, FramesOfAReplacedConnectionNeverReachTheOwner) {
    auto& first = connect();
    socket.initSocket("tok", "u1");
    ASSERT_TRUE(server.waitForFrames(1, 1));
    auto& second = server.connection(1);
    received.clear();
    // The replaced connection may already be closed at the peer's end. If it is still open, its
    // frame is a real test that the client no longer listens to it.
    if (!first.disconnected) first.socket->sendTextMessage(QString::fromStdString(kChangeNotify));
    second.socket->sendTextMessage(QString::fromStdString(kChangeNotify));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    // The wait above ends with the first message. This gives a late one from the replaced
    // connection time to raise the count to two.
    spin(50ms);
    EXPECT_EQ(received.size(), 1u) << "only the current connection's notification is applied";
}

TEST_F(NuvloWebSocketTest, EveryDecodedMessageReachesTheOwnerInOrder) {
    auto& peer = connect();
    std::vector<std::string> texts{connectSuccess("c1", 1000, 3000, 20), kHelloAck, joinRoomAck("workspace:w1", "m1"),
                                   R"({"id":"x","action":"message","path":"sync","data":[]})", kChangeNotify};
    // Sent without waiting in between, so the client has to keep the order itself. The two frames
    // it cannot use come before the last notification: five messages plus that one make six, and
    // nothing else may take a place in the list.
    for (const auto& text : texts) peer.socket->sendTextMessage(QString::fromStdString(text));
    peer.socket->sendTextMessage("not json");
    peer.socket->sendBinaryMessage("binary");
    peer.socket->sendTextMessage(QString::fromStdString(kChangeNotify));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 6; }));
    EXPECT_EQ(received, (std::vector{IncomingMessagePath::connectSuccess, IncomingMessagePath::helloAck,
                                     IncomingMessagePath::joinRoomAck, IncomingMessagePath::sync,
                                     IncomingMessagePath::changeNotify, IncomingMessagePath::changeNotify}));
    EXPECT_TRUE(log.contains("NuvloWebSocket", spdlog::level::err, "Ignoring a binary frame of 6 bytes"));
    EXPECT_TRUE(log.contains("NuvloSocketMessageHandler", spdlog::level::err, "{}"));
}

TEST_F(NuvloWebSocketTest, APeerFloodingUnreadableFramesGetsAFewCutDumpsThenOneAMinute) {
    auto& peer = connect();
    // Change notifications of 30 KB whose payload does not decode: each used to be logged whole,
    // and its decoding error dumped to standard output, however fast they came.
    const std::string bad = R"({"id":"f","action":"notification","path":"change_notify","data":[{"codes":")" +
                            std::string(30'000, 'x') + R"("}]})";
    constexpr int kFrames = 300;
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < kFrames; ++i) peer.socket->sendTextMessage(QString::fromStdString(bad));
    // The good frame comes after the 300 bad ones: decoding them takes seconds in a sanitized build.
    peer.socket->sendTextMessage(QString::fromStdString(kChangeNotify));
    // Kept in a variable and asserted later, so that the capture of standard output ends before
    // any ASSERT can leave the test. No acknowledgement was sent, so the list is empty until the
    // good frame arrives.
    const bool goodFrameArrived = waitUntil([&] { return !received.empty(); }, std::chrono::seconds(120));
    const std::string standardOutput = ::testing::internal::GetCapturedStdout();

    std::size_t loggedBytes = 0;
    std::vector<std::string> unhandled;
    for (const auto& record : log.records("NuvloSocketMessageHandler")) {
        if (record.level != spdlog::level::err) continue;
        loggedBytes += record.text.size();
        unhandled.push_back(record.text);
    }
    // The burst only (later ones, one a minute, say how many were held back).
    ASSERT_EQ(unhandled.size(), 5u);
    EXPECT_EQ(unhandled.front().rfind("Unhandled message: ", 0), 0u);
    EXPECT_NE(unhandled.front().find("bytes cut]"), std::string::npos);
    // The limit of 25,000 bytes for all five is less than a single uncut frame of 30,000.
    EXPECT_LT(loggedBytes, 5u * 5'000);
    EXPECT_LT(standardOutput.size(), 5u * 5'000);
    ASSERT_TRUE(goodFrameArrived);
    EXPECT_EQ(received.back(), IncomingMessagePath::changeNotify);
}

// Every line a frame of the service causes is paced: a flood of each kind writes the burst, and
// the rest is counted in one line once its minute is over.
TEST_F(NuvloWebSocketTest, APeerFloodingAnyKindOfFrameGetsAFewLinesThenACount) {
    struct Row {
        const char* what;
        std::function<void(QWebSocket&)> send;
        bool reachesOwner;  // the frame decodes and is passed on
        const char* logger;
        spdlog::level::level_enum level;
        std::string line;     // in each shown line
        std::string summary;  // the count of the rest
    };
    // Decodes well and is passed on; only the event inside has no case, so the client skips that
    // change and logs it at info level.
    const std::string skipped = R"({"id":"k","action":"notification","path":"change_notify","data":[{"codes":{"n1":)"
                                R"({"version":1,"latestChangeEvent":{"event":"SomethingNew"},"trigger":{}}}}]})";
    // Each summary counts what the burst left out: 300 frames less the 5 lines shown make 295.
    const std::vector<Row> rows{
        {"binary frames", [](QWebSocket& peer) { peer.sendBinaryMessage("binary"); }, false, "NuvloWebSocket",
         spdlog::level::err, "Ignoring a binary frame of 6 bytes", "Ignoring binary frames (295 similar errors not shown)"},
        {"connect acknowledgements without settings",
         [](QWebSocket& peer) {
             peer.sendTextMessage(QStringLiteral(R"({"id":"s1","action":"message","path":"connect_success","data":[]})"));
         },
         true, "NuvloWebSocket", spdlog::level::err, "invalid data",
         "Connect acknowledgements with invalid data (295 similar errors not shown)"},
        {"changes of an unknown event", [&](QWebSocket& peer) { peer.sendTextMessage(QString::fromStdString(skipped)); },
         true, "NuvloSocketMessageHandler", spdlog::level::info, "Skipped change n1: no case for the event SomethingNew",
         "Skipped 295 more change(s) without a case for their event"},
        {"frames that are not JSON", [](QWebSocket& peer) { peer.sendTextMessage(QStringLiteral("not json")); }, false,
         "NuvloSocketMessageHandler", spdlog::level::err, "{}", "Unreadable frames (295 similar errors not shown)"},
    };
    constexpr int kFrames = 300;
    auto& peer = connect();
    const auto lines = [&](const Row& row) {
        int count = 0;
        for (const auto& record : log.records(row.logger)) {
            // Matches the start of the text only. The summaries share words with the shown lines
            // but begin differently, so the count stays at 5 after the minute is over.
            if (record.level == row.level && record.text.rfind(row.line, 0) == 0) ++count;
        }
        return count;
    };
    // All floods fall within the same minute of the clock. A limit shared between the kinds would
    // be used up by the binary frames, and the later rows would show no lines.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::size_t before = received.size();
        for (int i = 0; i < kFrames; ++i) row.send(*peer.socket);
        peer.socket->sendTextMessage(QString::fromStdString(kChangeNotify));  // arrives after the flood
        // The marker adds one, and the flood adds 300 if its frames are passed on. Starting from
        // 0, the binary frames give 1; the acknowledgements after them give 1 + 300 + 1 = 302.
        const std::size_t expected = before + (row.reachesOwner ? kFrames : 0) + 1;
        ASSERT_TRUE(waitUntil([&] { return received.size() >= expected; })) << received.size() - before;
        EXPECT_EQ(lines(row), 5);
    }
    advance(60s);
    for (const Row& row : rows) {
        EXPECT_TRUE(log.contains(row.logger, row.level, row.summary)) << row.what;
        EXPECT_EQ(lines(row), 5) << row.what;
    }
}

TEST_F(NuvloWebSocketTest, TheHandlerCanBeReplacedAndHelloAcksWithoutDataDoNotRestartTheCountdown) {
    auto& peer = connect();
    serverSends(peer, connectSuccess("c1", 1000, 5, 20));
    // Starts the dead countdown of 5 s. The acknowledgement without data arrives at 4 s; had it
    // restarted the countdown, the connection would live until 9 s instead of ending at 5 s.
    serverSends(peer, kHelloAck);
    std::vector<IncomingMessagePath> replaced;
    socket.onMessage = [&](const NuvloWebSocket::IncomingMessageType& message) { replaced.push_back(message.path()); };
    advance(4s);
    // Sent directly, because serverSends waits for the fixture's handler, which has just been
    // replaced.
    peer.socket->sendTextMessage(R"({"id":"a","action":"message","path":"connect_hello_ack"})");
    ASSERT_TRUE(waitUntil([&] { return replaced.size() == 1; }));
    EXPECT_EQ(received.size(), 2u) << "the first handler saw nothing of it";
    advance(1s);
    EXPECT_TRUE(server.waitForConnections(2));
}

TEST_F(NuvloWebSocketTest, IntervalsOfTheServiceAreKeptWithinBounds) {
    auto& peer = connect();
    // Both values are raised to one second. The hello is then due at 1,000 ms, so nothing may go
    // out at 999 ms.
    serverSends(peer, connectSuccess("c1", 0, -5, 20));
    advance(999ms);
    EXPECT_EQ(peer.received.size(), 1u) << "no hello storm from a zero interval";
    advance(1ms);
    ASSERT_TRUE(server.waitForFrames(2));
    serverSends(peer, kHelloAck);
    advance(1s);
    EXPECT_TRUE(server.waitForConnections(2)) << "a negative dead interval counts as one second";

    // A huge interval does not overflow into an early firing: it waits a day at most.
    auto& next = server.connection(1);
    ASSERT_TRUE(server.waitForFrames(1, 1));
    // In nanoseconds this is 10^21, far beyond the 64-bit limit of about 9.2 * 10^18, so an
    // unchecked conversion could turn into a short or negative wait. Held to one day, the hello
    // comes at 24 h exactly, and the 30 s dead interval on top keeps the connection up until then.
    serverSends(next, connectSuccess("c2", 1'000'000'000'000, 30, 20));
    advance(std::chrono::hours(24) - 1s);
    EXPECT_EQ(pathsSent(1), (std::vector<std::string>{"connect"}));
    advance(1s);
    EXPECT_EQ(pathsSent(1), (std::vector<std::string>{"connect", "connect_hello"}));
}

// The service refuses the link's token (401 to the upgrade): the owner hears of it once and
// nothing more is tried with that token; a new token connects again. Any other answer of the
// service is tried again after the back-off, and the owner hears nothing.
TEST_F(NuvloWebSocketTest, ARefusedTokenTellsTheOwnerOnceAndOtherRefusalsAreTriedAgain) {
    struct Case {
        int status;
        QByteArray reason;
        bool refusesCredentials;
    };
    for (const Case& answer : {Case{401, "Unauthorized", true}, Case{403, "Forbidden", false},
                               Case{503, "Service Unavailable", false}}) {
        SCOPED_TRACE(answer.status);
        RefusingUpgradeServer refusing(answer.status, answer.reason);
        NuvloWebSocket::Settings toRefusing = settings();
        // Ignores the client's link and goes to the refusing server. That server is declared
        // before the client, so it outlives the streams that connect to it.
        toRefusing.makeStream = [&](const QUrl&) { return std::make_shared<WebSocketStream>(refusing.url(), QSslConfiguration()); };
        NuvloWebSocket client([](const NuvloWebSocket::IncomingMessageType&) {}, toRefusing);
        int refusals = 0;
        client.onCredentialsRefused = [&] { ++refusals; };
        client.initSocket("tok", "u1");
        ASSERT_TRUE(waitUntil([&] { return refusing.requests() == 1; }));
        // Each wait is longer than the longest back-off; the answer arrives over the network.
        for (int attempt = 2; attempt <= 3; ++attempt) {
            // Lets the refusal arrive before the clock moves, so that the back-off, if there is
            // one, is already set when 61 s pass.
            spin(200ms);
            advance(61s);
            // A refused token still goes through both rounds, which gives a wrong retry two
            // chances to reach the server before the request count is checked below.
            if (answer.refusesCredentials) continue;
            EXPECT_TRUE(waitUntil([&] { return refusing.requests() >= attempt; })) << "not tried again";
        }
        if (answer.refusesCredentials) {
            EXPECT_EQ(refusals, 1);
            EXPECT_EQ(refusing.requests(), 1) << "tried again with a refused token";
            // Only the refused credentials make the client inactive. After 403 or 503 it stays
            // active while it waits for its next attempt.
            EXPECT_FALSE(client.isActive());
            client.initSocket("new-token", "u1");
            EXPECT_TRUE(waitUntil([&] { return refusing.requests() == 2; })) << "a new token connects";
        } else {
            EXPECT_EQ(refusals, 0);
            EXPECT_TRUE(client.isActive());
        }
        client.close();
    }
}

TEST_F(NuvloWebSocketTest, DestroyingTheClientEndsItsConnections) {
    {
        // The fixture's own socket is never started here, so connection 0 belongs to this client.
        auto local = std::make_unique<NuvloWebSocket>([](const NuvloWebSocket::IncomingMessageType&) {}, settings());
        local->initSocket("tok", "u1");
        ASSERT_TRUE(server.waitForFrames(1));
        // Destroyed without a call to close(), so the destructor alone has to end the connection.
        local.reset();
    }
    EXPECT_TRUE(waitUntil([&] { return server.connection(0).disconnected; }));
    // Runs events that may still be queued after the destruction, so that a callback into the
    // destroyed client would come up within this test and not in a later one.
    spin(20ms);
}

}  // namespace
