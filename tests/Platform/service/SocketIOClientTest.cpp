/*
 * Drives the Socket.IO client against the local service over real TLS connections, from the first
 * connect to the release of its manager. The fixture resets the service, opens a socket and turns
 * reported events into strings, which the tests then count by prefix or compare whole. Two kinds
 * of time are in play: network traffic runs in real time under waitUntil and spin, while ping
 * limits, retry waits and acknowledgement time-outs follow a ManualClock wherever a test passes
 * one in. Calls to control change how the service behaves or read its state, so their place
 * relative to connecting and emitting matters. The last test stands apart from the fixture and
 * builds a fresh manager for each server and message size.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSslConfiguration>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NuvloRuntime/ManualClock.h"
#include "Platform/SocketIO/Manager.h"
#include "Platform/SocketIO/Socket.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using namespace nuvlo::platform::socketio;
using nuvlo::testing::control;
using nuvlo::testing::spin;
using nuvlo::testing::waitUntil;
namespace json = boost::json;

// Serialises as [{"arguments":[{}]}]: one item whose argument list holds a single empty object.
json::array agentsRequest() {
    json::object item;
    item["arguments"] = json::array{json::object{}};
    return json::array{item};
}

// A manager on the agent namespace of the local service, recording what its socket reports.
class SocketIOClient : public testing::Test {
protected:
    // The reset comes first, so settings that an earlier test made through control are gone before
    // the token is fetched. A fatal failure here keeps the test body from running.
    void SetUp() override {
        nuvlo::testing::resetService();
        token = nuvlo::testing::agentTestToken();
        ASSERT_FALSE(token.empty());
    }

    // Replaces the fixture's manager and returns its socket already connecting. The handlers are
    // registered before connect(), because the first statusChange is reported at the very start
    // and would otherwise be missing from events.
    Socket& open(const std::string& withToken, nuvlo::runtime::Clock* withClock = nullptr,
                 std::optional<QSslConfiguration> tls = std::nullopt) {
        ManagerOptions options;
        options.tls = std::move(tls);
        options.path = "/nuvloai-sio";
        options.connectParams = {{"token", "Bearer " + withToken}};
        options.clock = withClock;
        // The constant takes the randomness out of the retry waits, so a test can step its clock
        // to just before an attempt and then exactly onto it.
        options.random = [] { return 0.5; };  // waits of exactly 10, 20, 30 s
        manager = std::make_unique<Manager>(QUrl(QString::fromStdString("https://" + nuvlo::testing::serviceHost("web"))),
                                            std::move(options));
        Socket& socket = manager->socket();
        const std::pair<ClientEvent, const char*> names[] = {
            {ClientEvent::connect, "connect"},     {ClientEvent::error, "error"},
            {ClientEvent::reconnect, "reconnect"}, {ClientEvent::reconnectAttempt, "reconnectAttempt"},
            {ClientEvent::disconnect, "disconnect"}, {ClientEvent::websocketUpgrade, "websocketUpgrade"},
            {ClientEvent::ping, "ping"},           {ClientEvent::pong, "pong"},
            {ClientEvent::statusChange, "statusChange"},
        };
        for (const auto& [event, name] : names) {
            // An entry is the name, then a blank and the JSON array if there is data, as in:
            // reconnectAttempt [1]. Changing this format breaks the prefixes passed to count().
            socket.on(event, [this, name = std::string(name)](const json::array& data) {
                events.push_back(name + (data.empty() ? "" : " " + json::serialize(data)));
            });
        }
        socket.connect();
        return socket;
    }

    // Counts entries that start with the prefix; rfind with position 0 can match only at the
    // beginning. "reconnect" therefore also counts reconnectAttempt entries, while "reconnect "
    // with the blank, or "reconnect [", leaves them out. "connect [" does not match disconnect or
    // reconnect entries.
    int count(const std::string& prefix) const {
        int n = 0;
        for (const auto& event : events) n += event.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    // Appends one entry per reported outcome, so the size of results shows whether a callback ran
    // twice. The vector is captured by reference and has to outlive the pending acknowledgement.
    static void request(Socket& socket, std::vector<AckResult>& results, nuvlo::runtime::Duration timeout) {
        socket.emitWithAck("listPublishedAgentConfigs", agentsRequest(), timeout,
                           [&results](AckResult result) { results.push_back(std::move(result)); });
    }

    std::string token;
    std::unique_ptr<Manager> manager;
    std::vector<std::string> events;
};

TEST_F(SocketIOClient, ConnectsWithTheTokenInTheURLAndGetsAcknowledgements) {
    Socket& socket = open(token);
    // No events have been processed yet, so this shows that connect() changes the status itself
    // and not on a later turn of the event loop.
    EXPECT_EQ(socket.status(), SocketStatus::connecting);
    ASSERT_TRUE(waitUntil([&] { return socket.status() == SocketStatus::connected; }));
    EXPECT_FALSE(socket.sid().empty());
    // Comparing the whole list checks the order as well as the absence of extra events: the status
    // is already connected when connect is reported.
    EXPECT_EQ(events, (std::vector<std::string>{R"(statusChange ["connecting"])", R"(websocketUpgrade ["websocket"])",
                                                R"(statusChange ["connected"])", R"(connect ["/"])"}));

    // The token travels percent-encoded in the query, the blank as %20.
    bool seen = false;
    for (const auto& entry : nuvlo::testing::recordedRequests()) {
        const auto query = entry.toObject().value("query").toString().toStdString();
        if (query.find("EIO=4&transport=websocket") != std::string::npos) {
            EXPECT_NE(query.find("token=Bearer%20" + token), std::string::npos) << query;
            seen = true;
        }
    }
    // Without this check the loop would pass even if no websocket handshake had been recorded.
    EXPECT_TRUE(seen);

    std::vector<AckResult> results;
    for (int i = 0; i < 3; ++i) request(socket, results, 5s);  // overlapping requests, matched by id
    ASSERT_TRUE(waitUntil([&] { return results.size() == 3; }));
    for (const auto& result : results) {
        EXPECT_EQ(result.outcome, AckResult::Outcome::acknowledged);
        ASSERT_EQ(result.items.size(), 1u);
        EXPECT_TRUE(result.items[0].as_object().contains("results"));
    }
}

TEST_F(SocketIOClient, AnswersPingsSoTheServerKeepsTheConnection) {
    // Set before opening, since an Engine.IO server announces its ping interval and time-out in
    // the open packet.
    control("agent/heartbeat", {{"pingInterval", 150}, {"pingTimeout", 150}});
    Socket& socket = open(token);
    ASSERT_TRUE(waitUntil([&] { return socket.status() == SocketStatus::connected; }));
    spin(1500ms);  // many heartbeats, each answered within the server's 150 ms
    EXPECT_EQ(socket.status(), SocketStatus::connected);
    // At 150 ms apart, 1500 ms has room for about ten pings; asking for four leaves slack on a
    // slow machine.
    EXPECT_GE(count("ping"), 4);
    EXPECT_EQ(count("ping"), count("pong"));
    EXPECT_EQ(count("disconnect"), 0);
}

TEST_F(SocketIOClient, DeclaresASilentConnectionDeadAndReconnects) {
    nuvlo::runtime::ManualClock clock;
    Socket& socket = open(token, &clock);
    ASSERT_TRUE(waitUntil([&] { return socket.status() == SocketStatus::connected; }));
    // Exactly one connection must have been silenced before the clock moves, or the time-out below
    // would prove nothing.
    ASSERT_EQ(control("agent/mute").toObject().value("muted").toInt(), 1);

    clock.advance(44s);  // within ping interval (25 s) + ping time-out (20 s)
    EXPECT_EQ(socket.status(), SocketStatus::connected);
    // 44 s + 1 s reaches the limit of 45 s. The loss is handled inside advance(), so the checks
    // need no wait, and the status goes to connecting because a retry is already planned.
    clock.advance(1s);
    EXPECT_EQ(socket.status(), SocketStatus::connecting);
    EXPECT_EQ(count(R"(disconnect ["ping timeout"])"), 1);
    EXPECT_EQ(count(R"(reconnect ["ping timeout"])"), 1);

    clock.advance(9s);  // the first wait is 10 s
    EXPECT_EQ(count("reconnectAttempt"), 0);
    // Ten seconds after the loss the attempt starts inside advance() and reports its number, 1.
    // The handshake itself is real traffic, hence the waitUntil.
    clock.advance(1s);
    EXPECT_EQ(count("reconnectAttempt [1]"), 1);
    ASSERT_TRUE(waitUntil([&] { return socket.status() == SocketStatus::connected; }));
}

TEST_F(SocketIOClient, ReconnectsAfterTheServerDropsTheConnection) {
    nuvlo::runtime::ManualClock clock;
    Socket& socket = open(token, &clock);
    ASSERT_TRUE(waitUntil([&] { return socket.status() == SocketStatus::connected; }));
    // Kept as a copy, because the same socket takes a new id when it connects again.
    const std::string firstSid = socket.sid();

    ASSERT_EQ(control("agent/drop").toObject().value("dropped").toInt(), 1);
    // The clock stands still here, so the socket stays in its 10 s wait until the test advances
    // it.
    ASSERT_TRUE(waitUntil([&] { return count("reconnect ") == 1; }));
    EXPECT_EQ(count(R"(disconnect ["transport close"])"), 1);
    EXPECT_EQ(socket.status(), SocketStatus::connecting);

    clock.advance(10s);
    ASSERT_TRUE(waitUntil([&] { return socket.status() == SocketStatus::connected; }));
    EXPECT_NE(socket.sid(), firstSid);
    std::vector<AckResult> results;
    // A request on the same Socket object shows that emissions and acknowledgements work over the
    // new connection too.
    request(socket, results, 5s);
    ASSERT_TRUE(waitUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results[0].outcome, AckResult::Outcome::acknowledged);
}

TEST_F(SocketIOClient, RefusedTokenEndsWithAnErrorAndNoRetries) {
    nuvlo::runtime::ManualClock clock;
    Socket& socket = open("not-a-token", &clock);
    ASSERT_TRUE(waitUntil([&] { return count("error") > 0; }));
    EXPECT_EQ(count(R"(error ["unauthorized"])"), 1);
    EXPECT_EQ(socket.status(), SocketStatus::disconnected);
    // Far beyond the first waits of 10, 20 and 30 s, so a planned retry would have come due; the
    // spin gives it time to show.
    clock.advance(5min);
    spin(200ms);
    // Without a trailing blank the prefix covers both reconnect and reconnectAttempt.
    EXPECT_EQ(count("reconnect"), 0);
    EXPECT_EQ(count("connect ["), 0);
    EXPECT_EQ(control("agent/connections").toObject().value("count").toInt(), 0);
}

// Without the test CA, which only explicit configuration adds, the server is not trusted.
TEST_F(SocketIOClient, VerifiesTheServersCertificate) {
    nuvlo::runtime::ManualClock clock;
    QSslConfiguration systemOnly = QSslConfiguration::defaultConfiguration();
    // Replaces the list and does not add to it, so an authority put into the default configuration
    // earlier in the process is not carried over.
    systemOnly.setCaCertificates(QSslConfiguration::systemCaCertificates());
    Socket& socket = open(token, &clock, systemOnly);
    ASSERT_TRUE(waitUntil([&] { return count("error") > 0; }));
    // Unlike a refused token, a failed TLS handshake leads to a retry. With the clock standing
    // still that retry never starts, so the count stays at one.
    EXPECT_EQ(count("reconnect ["), 1);
    EXPECT_EQ(socket.status(), SocketStatus::connecting);
    EXPECT_EQ(count("connect ["), 0);
    EXPECT_EQ(control("agent/connections").toObject().value("count").toInt(), 0);
}

TEST_F(SocketIOClient, AcknowledgementTimesOutOnceAndALateOneIsIgnored) {
    nuvlo::runtime::ManualClock clock;
    Socket& socket = open(token, &clock);
    ASSERT_TRUE(waitUntil([&] { return socket.status() == SocketStatus::connected; }));
    control("agent/acks", {{"mode", "delay"}, {"delayMs", 300}});
    std::vector<AckResult> results;
    request(socket, results, 5s);
    // Lets the request go out before the clock jumps, yet stays well below the 300 ms the service
    // holds its answer back.
    spin(50ms);
    clock.advance(5s);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, AckResult::Outcome::timedOut);
    // A time-out carries an item of its own, so code that reads items has to look at outcome
    // first.
    EXPECT_EQ(json::serialize(results[0].items), R"(["NO ACK"])");
    spin(600ms);  // the late acknowledgement arrives and changes nothing
    EXPECT_EQ(results.size(), 1u);
}

// While a reconnection is under way an emission waits for the connection: it goes out once the
// socket is connected again, unless its time-out comes first, and then it is never sent.
TEST_F(SocketIOClient, EmittingWhileReconnectingWaitsForTheConnection) {
    nuvlo::runtime::ManualClock clock;
    Socket& socket = open(token, &clock);
    ASSERT_TRUE(waitUntil([&] { return socket.status() == SocketStatus::connected; }));
    control("agent/drop");
    ASSERT_TRUE(waitUntil([&] { return count("reconnect ") == 1; }));
    ASSERT_EQ(socket.status(), SocketStatus::connecting);

    // The two time-outs lie on either side of the retry at 10 s: the first runs out at 5 s, the
    // second still has 20 s left when the attempt starts.
    std::vector<AckResult> expiring, waiting;
    request(socket, expiring, 5s);
    request(socket, waiting, 30s);
    EXPECT_EQ(count(R"(error ["Tried emitting when not connected"])"), 0);
    clock.advance(5s);
    ASSERT_EQ(expiring.size(), 1u);
    EXPECT_EQ(expiring[0].outcome, AckResult::Outcome::timedOut);
    EXPECT_TRUE(waiting.empty());

    clock.advance(5s);  // the reconnection attempt
    ASSERT_TRUE(waitUntil([&] { return !waiting.empty(); }));
    EXPECT_EQ(waiting[0].outcome, AckResult::Outcome::acknowledged);
    spin(200ms);
    EXPECT_EQ(expiring.size(), 1u) << "the expired emission was not sent late";
}

// When the network is known to be back, the manager connects again at once, without waiting
// for its next attempt.
TEST_F(SocketIOClient, ReconnectNowConnectsAgainAtOnce) {
    nuvlo::runtime::ManualClock clock;
    Socket& socket = open(token, &clock);
    ASSERT_TRUE(waitUntil([&] { return socket.status() == SocketStatus::connected; }));
    const std::string firstSid = socket.sid();
    control("agent/drop");
    ASSERT_TRUE(waitUntil([&] { return count("reconnect ") == 1; }));
    // The clock is not advanced, so the planned attempt cannot be what brings the connection back.
    manager->reconnectNow();
    ASSERT_TRUE(waitUntil([&] { return socket.status() == SocketStatus::connected; }));
    EXPECT_NE(socket.sid(), firstSid);

    // From a connection that seems healthy too (it may be dead after a suspend).
    const std::string secondSid = socket.sid();
    manager->reconnectNow();
    // The status alone could still describe the old connection; the changed id proves there is a
    // new one.
    ASSERT_TRUE(waitUntil([&] { return socket.status() == SocketStatus::connected && socket.sid() != secondSid; }));

    // After a deliberate disconnect, reconnectNow() must leave the socket disconnected.
    socket.disconnect();
    manager->reconnectNow();
    spin(200ms);
    EXPECT_EQ(socket.status(), SocketStatus::disconnected);
}

TEST_F(SocketIOClient, EmittingWhileNotConnectedReportsAnErrorAndEndsAtTheTimeOut) {
    nuvlo::runtime::ManualClock clock;
    Socket& socket = open(token, &clock);
    // Disconnects before the handshake has had a chance to finish. In this state each emission
    // reports an error at once, but its callback still waits for the time-out.
    socket.disconnect();
    std::vector<AckResult> late, early;
    request(socket, late, 3s);
    request(socket, early, 1s);  // a shorter time-out after a longer one still ends first
    EXPECT_EQ(count(R"(error ["Tried emitting when not connected"])"), 2);
    clock.advance(999ms);
    EXPECT_TRUE(early.empty());
    clock.advance(1ms);
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].outcome, AckResult::Outcome::timedOut);
    EXPECT_TRUE(late.empty());
    // 999 ms + 1 ms + 2 s makes the 3 s of the longer time-out.
    clock.advance(2s);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].outcome, AckResult::Outcome::timedOut);
    clock.advance(1min);
    EXPECT_EQ(early.size() + late.size(), 2u);  // each exactly once
}

TEST_F(SocketIOClient, ReleasingTheManagerCancelsWhatIsPending) {
    nuvlo::runtime::ManualClock clock;
    Socket& socket = open(token, &clock);
    ASSERT_TRUE(waitUntil([&] { return socket.status() == SocketStatus::connected; }));
    // The service withholds its acknowledgements and the clock never moves, so the request is
    // still pending when the manager goes.
    control("agent/acks", {{"mode", "drop"}});
    std::vector<AckResult> results;
    request(socket, results, 30s);
    spin(100ms);
    manager.reset();
    EXPECT_TRUE(results.empty());  // never from inside the release
    // The cancellation arrives through the event loop after the manager is gone, so the callback
    // must not rely on the manager or its socket.
    ASSERT_TRUE(waitUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results[0].outcome, AckResult::Outcome::cancelled);
    ASSERT_TRUE(waitUntil([] { return control("agent/connections").toObject().value("count").toInt() == 0; }));
}

TEST_F(SocketIOClient, DisconnectingLeavesAndClosesTheConnection) {
    nuvlo::runtime::ManualClock clock;
    Socket& socket = open(token, &clock);
    ASSERT_TRUE(waitUntil([&] { return socket.status() == SocketStatus::connected; }));
    socket.disconnect();
    EXPECT_EQ(socket.status(), SocketStatus::disconnected);
    EXPECT_EQ(count(R"(disconnect ["io client disconnect"])"), 1);
    ASSERT_TRUE(waitUntil([] { return control("agent/connections").toObject().value("count").toInt() == 0; }));
    // Time for several retries, none of which may follow a disconnect the client asked for.
    clock.advance(5min);
    spin(100ms);
    EXPECT_EQ(count("reconnect"), 0);

    socket.connect();  // and back again on the same manager
    ASSERT_TRUE(waitUntil([&] { return socket.status() == SocketStatus::connected; }));
}

}  // namespace

// A large message in the bytes right behind the open packet, over TLS, from the npm `ws` server
// (open packet, connect answer and event in one write) and from the npm `socket.io` server (an
// engine message at once, then an event once the namespace connects). The client connects once,
// takes the event whole and never reconnects.
TEST(SocketIOEarlyFrames, ALargeMessageRightAfterTheOpenPacketArrivesWholeOverTLS) {
    const std::pair<const char*, const char*> servers[] = {{"ws", "/early-frames/ws/"}, {"socket.io", "/early-frames/sio"}};
    for (const auto& [server, path] : servers) {
        for (const int bytes : {100 * 1024, 200 * 1024, 1024 * 1024}) {
            SCOPED_TRACE(std::string(server) + ", " + std::to_string(bytes) + " bytes");
            ManagerOptions options;
            options.path = path;
            options.connectParams = {{"bytes", std::to_string(bytes)}};
            options.random = [] { return 0.5; };
            Manager manager(QUrl(QString::fromStdString("https://" + nuvlo::testing::serviceHost("web"))), std::move(options));
            Socket& socket = manager.socket();
            std::vector<std::string> events;
            std::size_t earlyLength = 0;
            // A good run records exactly one of these four events, the connect; a second entry
            // means trouble and ends the wait below early.
            for (const auto event : {ClientEvent::connect, ClientEvent::error, ClientEvent::reconnectAttempt, ClientEvent::disconnect}) {
                socket.on(event, [&events, event](const json::array& data) {
                    events.push_back(std::to_string(static_cast<int>(event)) + " " + json::serialize(data));
                });
            }
            socket.on("early", [&earlyLength](const json::array& items) {
                // Zero stands for "not arrived yet", so the length is stored only for a string
                // item.
                if (!items.empty() && items[0].is_string()) earlyLength = items[0].get_string().size();
            });
            socket.connect();
            // A broken stream shows as a transport error and a reconnect attempt.
            EXPECT_TRUE(waitUntil([&] { return earlyLength != 0 || events.size() > 1; }));
            // Compares the full length, so a message cut short or joined wrongly in size fails
            // here even though the event arrived.
            EXPECT_EQ(earlyLength, static_cast<std::size_t>(bytes));
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.size(), 1u) << events.back();
            EXPECT_EQ(events[0].rfind(std::to_string(static_cast<int>(ClientEvent::connect)), 0), 0u) << events[0];
        }
    }
}
