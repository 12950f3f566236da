// The object-storage HTTP client against servers that answer slowly or cut the answer short.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "NuvloAWS/Client/RetryPolicy.h"
#include "NuvloAWS/HTTP/HTTPClient.h"
#include "NuvloAWS/HTTP/HTTPTransportError.h"
#include "NuvloRuntime/ManualClock.h"
#include "Platform/Runtime/SystemClock.h"
#include "support/HostileTLSServer.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::aws;
using namespace std::chrono_literals;
using nuvlo::testing::runTask;
using nuvlo::testing::HostileTLSServer;

Endpoint endpointOf(const HostileTLSServer& server) { return Endpoint::parse(server.url("")); }

HTTPRequest get(const Endpoint& endpoint) { return {"GET", "/object", {{"Host", endpoint.hostHeader()}}, {}}; }

// The byte every 50 ms keeps resetting the 2 s idle limit, so only the 800 ms total can end the
// exchange, after some 16 of the 100000 promised bytes.
TEST(HTTPClientAgainstHostileServer, ATricklingAnswerEndsAtTheTotalDeadline) {
    // Declared before the server, whose handler holds a reference to it, so that it is destroyed
    // after the server.
    QTimer drip;
    HostileTLSServer server([&](QSslSocket& socket, const QByteArray&) {
        socket.write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        // A byte well within every idle time-out, for ever.
        QObject::connect(&drip, &QTimer::timeout, &socket, [&socket] { socket.write("x"); });
        drip.start(50);
    });
    HTTPClientOptions options;
    options.timeouts.idle = 2s;
    options.timeouts.total = 800ms;
    HTTPClient client(TLSTrust::fromEnvironment(), nuvlo::platform::systemClock(), options);
    const Endpoint endpoint = endpointOf(server);
    QElapsedTimer elapsed;
    elapsed.start();
    try {
        runTask(client.send(endpoint, get(endpoint)));
        ADD_FAILURE() << "the trickle was accepted";
    } catch (const HTTPTransportError& error) {
        EXPECT_EQ(error.kind(), HTTPTransportErrorKind::timedOut);
        // The status line and headers did arrive, so the error must tell this apart from a server
        // that never answered.
        EXPECT_TRUE(error.responseStarted());
    }
    // Far above 800 ms to allow for a slow machine, yet far below the 5000 s the full body would
    // take at this pace.
    EXPECT_LT(elapsed.elapsed(), 5000);
}

TEST(HTTPClientAgainstHostileServer, RetriesOfATrickledCallShareOneDeadline) {
    // Every attempt gets an answer that trickles for ever; a time-out may be retried, but the
    // whole call, back-off included, ends at the policy's one deadline.
    QTimer drip;
    int attempts = 0;
    HostileTLSServer server([&](QSslSocket& socket, const QByteArray&) {
        ++attempts;
        socket.write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        // All attempts share one timer; with the socket as context, a connection to it ends when
        // that attempt's socket is destroyed.
        QObject::connect(&drip, &QTimer::timeout, &socket, [&socket] { socket.write("x"); });
        drip.start(5);
    });
    nuvlo::runtime::ManualClock clock(nuvlo::runtime::Date::now());
    HTTPClientOptions options;
    options.timeouts.total = 120s;  // each exchange; three fit into the call's 300 s only cut short
    options.timeouts.idle = 1000s;  // the trickle is never idle, however the clock runs
    HTTPClient client(TLSTrust::fromEnvironment(), clock, options);
    RetryPolicy policy;
    // A constant jitter makes the back-off the same on every run, so the number of attempts can be
    // checked exactly.
    policy.jitter = [] { return 1.0; };
    const Endpoint endpoint = endpointOf(server);
    const auto start = clock.now();
    try {
        runTask(withRetries(policy, clock,
                            [&](nuvlo::runtime::Clock::TimePoint deadline) {
                                // Passing the call's deadline on is what cuts the last exchange
                                // short: two full ones use 240 s, which leaves the third less than
                                // 60 s of the 300 s once the back-off is taken off.
                                return client.send(endpoint, get(endpoint), deadline);
                            }),
                &clock, 1s);
        ADD_FAILURE() << "the trickle was accepted";
    } catch (const HTTPTransportError& error) {
        EXPECT_EQ(error.kind(), HTTPTransportErrorKind::timedOut);
    }
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(clock.now() - start);
    // Measured on the manual clock. Three uncut exchanges would take 360 s and fail here, as the
    // limit is 305 s.
    EXPECT_LE(took, policy.deadline + 5s);
    EXPECT_EQ(attempts, 3);
}

// Without a Content-Length the body ends where the connection does, so a cut connection looks like
// a complete answer unless the TLS close_notify is required. Both servers send the same bytes and
// differ only in how they close.
TEST(HTTPClientAgainstHostileServer, ABodyEndingWithTheConnectionNeedsATLSCloseNotify) {
    const QByteArray answer = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n<Complete/>";
    HostileTLSServer truncating([&](QSslSocket& socket, const QByteArray&) {
        socket.write(answer);
        HostileTLSServer::cutWithoutCloseNotify(socket);
    });
    HTTPClient client(TLSTrust::fromEnvironment(), nuvlo::platform::systemClock());
    const Endpoint cut = endpointOf(truncating);
    try {
        const auto response = runTask(client.send(cut, get(cut)));
        ADD_FAILURE() << "a truncated body was accepted: " << response.body;
    } catch (const HTTPTransportError& error) {
        // The error must be raised although the received text looks whole: "<Complete/>" had been
        // written in full before the cut.
        EXPECT_EQ(error.kind(), HTTPTransportErrorKind::connectionClosed);
    }

    // The counterpart keeps the client from passing by refusing every answer that has no length.
    HostileTLSServer orderly([&](QSslSocket& socket, const QByteArray&) {
        socket.write(answer);
        socket.disconnectFromHost();  // sends close_notify once the answer is out
    });
    const Endpoint closed = endpointOf(orderly);
    EXPECT_EQ(runTask(client.send(closed, get(closed))).body, "<Complete/>");
}

}  // namespace
