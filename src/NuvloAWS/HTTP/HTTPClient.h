#pragma once

#include <QSslConfiguration>
#include <qcoro/qcorotask.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "NuvloAWS/HTTP/Endpoint.h"
#include "NuvloAWS/HTTP/HTTPRequest.h"
#include "NuvloAWS/HTTP/HTTPResponse.h"
#include "NuvloAWS/HTTP/HTTPResponseParser.h"
#include "NuvloAWS/HTTP/HTTPConnection.h"
#include "NuvloAWS/HTTP/TLSTrust.h"
#include "NuvloRuntime/Clock.h"

namespace nuvlo::aws {

struct HTTPClientOptions {
    HTTPTimeouts timeouts;
    // An idle connection older than this is closed rather than reused (servers drop idle
    // connections after a few seconds).
    runtime::Duration keepAliveIdleLimit{4'000};
    std::size_t maxIdleConnectionsPerEndpoint = 4;
    HTTPResponseLimits limits;
};

// Sends requests over HTTPConnections, keeping finished connections open for the next request
// to the same endpoint. Requests run concurrently, each on a connection of its own.
class HTTPClient {
public:
    HTTPClient(TLSTrust trust, runtime::Clock& clock, HTTPClientOptions options = {});
    ~HTTPClient();
    HTTPClient(const HTTPClient&) = delete;
    HTTPClient& operator=(const HTTPClient&) = delete;

    // Throws HTTPTransportError. A kept-alive connection that turns out to have been closed by the
    // server before it answered is replaced once by a fresh one. Connecting and the exchange end
    // by `deadline` (on this client's clock) as well as within their own time-outs.
    QCoro::Task<HTTPResponse> send(Endpoint endpoint, HTTPRequest request,
                                   runtime::Clock::TimePoint deadline = runtime::Clock::TimePoint::max());

    // Closes the idle connections and keeps none from then on. Requests still run (an upload
    // that started before a restart finishes on the client it started with), each on a
    // connection of its own.
    void shutdown();
    bool isShutDown() const noexcept { return shutDown_; }

    struct Statistics {
        std::size_t connectionsOpened = 0;
        std::size_t connectionsReused = 0;
    };
    const Statistics& statistics() const noexcept { return statistics_; }
    runtime::Clock& clock() const noexcept { return clock_; }

private:
    std::unique_ptr<HTTPConnection> takeIdleConnection(const Endpoint& endpoint);
    void keepIdle(std::unique_ptr<HTTPConnection> connection);

    // Made for the first connection: reading the system's authorities takes about a tenth of a
    // second, which the program's start should not wait for.
    const QSslConfiguration& tls();

    TLSTrust trust_;
    std::optional<QSslConfiguration> tls_;
    runtime::Clock& clock_;
    HTTPClientOptions options_;
    std::vector<std::unique_ptr<HTTPConnection>> idle_;
    Statistics statistics_;
    bool shutDown_ = false;
};

}  // namespace nuvlo::aws
