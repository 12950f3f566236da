// The HTTP/1.1 client against the local service: keep-alive, transfer and content codings,
// trust, time-outs and the application proxy.
#include <gtest/gtest.h>

#include <QNetworkProxy>

#include "NuvloAWS/HTTP/HTTPClient.h"
#include "NuvloAWS/HTTP/HTTPTransportError.h"
#include "NuvloAWS/service/ConnectProxy.h"
#include "Platform/Runtime/SystemClock.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::aws;
using namespace std::chrono_literals;
using nuvlo::testing::runTask;

// Each test starts from a reset service, because requests recorded for one test would otherwise
// show up in the next, for instance in the check that nothing arrived at all.
class HTTPConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { nuvlo::testing::resetService(); }
    static Endpoint resource() { return Endpoint::parse(nuvlo::testing::serviceURL("resource")); }

    // Host has to come from the caller; the length and accepted codings are added when the request
    // head is written.
    static HTTPRequest health() { return {"GET", "/health", {{"Host", resource().hostHeader()}}, {}}; }
    // The three fixed keys are written after the caller's extras, so an extra of the same name is
    // overwritten.
    static void fault(const std::string& mode, QJsonObject extra = {}) {
        extra["path"] = "/health";
        extra["role"] = "resource";
        extra["mode"] = QString::fromStdString(mode);
        nuvlo::testing::control("fault", extra);
    }
    // Catches only HTTPTransportError, so an exception of another type reaches the test unchanged,
    // and a task that succeeds ends in the throw at the bottom. The error is returned by value
    // because the caught object ends with its handler.
    static HTTPTransportError transportErrorOf(QCoro::Task<HTTPResponse> task, nuvlo::runtime::ManualClock* clock = nullptr) {
        try {
            runTask(std::move(task), clock);
        } catch (const HTTPTransportError& error) {
            return error;
        }
        throw std::runtime_error("the request did not fail");
    }
};

TEST_F(HTTPConnectionTest, KeepsOneConnectionAliveAcrossPlainChunkedAndGzipResponses) {
    HTTPClient client(TLSTrust::fromEnvironment(), nuvlo::platform::systemClock());
    const auto plain = runTask(client.send(resource(), health()));
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(plain.body, R"({"ok":true})");

    fault("chunked");
    const auto chunked = runTask(client.send(resource(), health()));
    EXPECT_EQ(chunked.header("Transfer-Encoding"), "chunked");
    EXPECT_EQ(chunked.body, R"({"ok":true})");

    fault("gzip");
    const auto gzip = runTask(client.send(resource(), health()));
    EXPECT_EQ(gzip.header("Content-Encoding"), "gzip");
    // The body arrives decoded, while the Content-Encoding header stays visible to the caller.
    EXPECT_EQ(gzip.body, R"({"ok":true})");

    // Three requests make one opening and two reuses. Reuse also depends on the chunked and gzip
    // bodies being read exactly to their ends, since leftover bytes would be taken for the start
    // of the next response.
    EXPECT_EQ(client.statistics().connectionsOpened, 1u);
    EXPECT_EQ(client.statistics().connectionsReused, 2u);
}

TEST_F(HTTPConnectionTest, ReplacesAKeptConnectionThatCloses) {
    HTTPClient client(TLSTrust::fromEnvironment(), nuvlo::platform::systemClock());
    runTask(client.send(resource(), health()));
    fault("drop");  // the kept connection is closed without an answer
    const auto response = runTask(client.send(resource(), health()));
    // The lost connection does not reach the caller as an error: the request is answered on a
    // second connection, which is why two were opened.
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(client.statistics().connectionsOpened, 2u);
}

TEST_F(HTTPConnectionTest, RejectsACertificateFromAnAuthorityItWasNotToldToTrust) {
    HTTPClient client(TLSTrust::systemOnly(), nuvlo::platform::systemClock());
    const auto error = transportErrorOf(client.send(resource(), health()));
    EXPECT_EQ(error.kind(), HTTPTransportErrorKind::tlsFailed) << error.what();
    // The handshake fails before any HTTP bytes go out, so the service has no request to record.
    EXPECT_TRUE(nuvlo::testing::recordedRequests("resource").empty());
}

TEST_F(HTTPConnectionTest, TimesOutOnTheInjectedClock) {
    nuvlo::runtime::ManualClock clock;
    HTTPClientOptions options;
    options.timeouts.idle = 2s;
    HTTPClient client(TLSTrust::fromEnvironment(), clock, options);
    // The answer is held back 20,000 ms against an idle limit of 2 s. The client and runTask must
    // be given the same clock, or the limit would be measured on a clock that the test does not
    // drive.
    fault("delay", {{"delayMs", 20000}});
    const auto error = transportErrorOf(client.send(resource(), health()), &clock);
    EXPECT_EQ(error.kind(), HTTPTransportErrorKind::timedOut) << error.what();
}

// Qt never sends loopback traffic to a proxy, so the tunnel is shown with a name that is not
// loopback: the proxy forwards it to the local service, whose certificate does not carry that
// name, and TLS refuses it after the tunnel was made.
TEST_F(HTTPConnectionTest, TunnelsThroughTheApplicationProxyAndStillVerifiesTheHost) {
    nuvlo::aws::testing::ConnectProxy proxy(static_cast<quint16>(nuvlo::testing::servicePort("resource")));
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.port()));
    // The application proxy is a process-wide setting, so it is put back even when an assertion
    // returns early or an exception leaves the test. Being declared after the proxy, this object
    // is destroyed first, and the setting is gone before the proxy stops.
    struct RestoreProxy {
        ~RestoreProxy() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }
    } restore;
    HTTPClient client(TLSTrust::fromEnvironment(), nuvlo::platform::systemClock());

    const Endpoint named{"storage.nuvlo.test", 443};
    const auto error = transportErrorOf(client.send(named, {"GET", "/health", {{"Host", named.hostHeader()}}, {}}));
    EXPECT_EQ(error.kind(), HTTPTransportErrorKind::tlsFailed) << error.what();
    // An assertion rather than an expectation, since front() below needs an entry.
    ASSERT_EQ(proxy.connectLines().size(), 1);
    EXPECT_EQ(proxy.connectLines().front().toStdString(), "CONNECT storage.nuvlo.test:443 HTTP/1.1");

    const auto direct = runTask(client.send(resource(), health()));
    EXPECT_EQ(direct.status, 200);
    // Still one CONNECT line: the loopback request went directly to the service although the proxy
    // was set.
    EXPECT_EQ(proxy.connectLines().size(), 1);
}

}  // namespace
