/*
 * Sends each request on a kept connection to the same endpoint if there is one, or else on a new
 * one. A connection leaves the idle list while it is in use and comes back only after a complete
 * exchange that left it reusable, so concurrent requests never share one. Whatever is not put back
 * is closed when its owner goes out of scope.
 */
#include "NuvloAWS/HTTP/HTTPClient.h"

#include <algorithm>
#include <utility>

#include "NuvloAWS/HTTP/HTTPTransportError.h"

namespace nuvlo::aws {

HTTPClient::HTTPClient(TLSTrust trust, runtime::Clock& clock, HTTPClientOptions options)
    : trust_(std::move(trust)), clock_(clock), options_(options) {}

HTTPClient::~HTTPClient() = default;

const QSslConfiguration& HTTPClient::tls() {
    if (!tls_) tls_ = trust_.configuration();
    return *tls_;
}

void HTTPClient::shutdown() {
    shutDown_ = true;
    idle_.clear();
}

std::unique_ptr<HTTPConnection> HTTPClient::takeIdleConnection(const Endpoint& endpoint) {
    const auto now = clock_.now();
    // Drop what the server has closed or will soon close.
    std::erase_if(idle_, [&](const auto& connection) {
        return !connection->isReusable() || now - connection->lastUsed() > options_.keepAliveIdleLimit;
    });
    // The most recently used connection is the least likely to have been closed.
    for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
        if ((*it)->endpoint() == endpoint) {
            auto connection = std::move(*it);
            // A reverse iterator's base() is one place further on, so next(it).base() is the
            // element just moved from.
            idle_.erase(std::next(it).base());
            return connection;
        }
    }
    return nullptr;
}

void HTTPClient::keepIdle(std::unique_ptr<HTTPConnection> connection) {
    const auto sameEndpoint = std::count_if(idle_.begin(), idle_.end(),
                                            [&](const auto& idle) { return idle->endpoint() == connection->endpoint(); });
    // Over the limit, the connection is destroyed on return.
    if (static_cast<std::size_t>(sameEndpoint) >= options_.maxIdleConnectionsPerEndpoint) return;
    idle_.push_back(std::move(connection));
}

QCoro::Task<HTTPResponse> HTTPClient::send(Endpoint endpoint, HTTPRequest request, runtime::Clock::TimePoint deadline) {
    for (bool mayRetryStale = true;; mayRetryStale = false) {
        auto connection = mayRetryStale ? takeIdleConnection(endpoint) : nullptr;
        const bool reused = connection != nullptr;
        if (reused) {
            ++statistics_.connectionsReused;
        } else {
            connection = co_await HTTPConnection::open(endpoint, tls(), clock_, options_.timeouts, deadline);
            ++statistics_.connectionsOpened;
        }
        bool stale = false;
        try {
            HTTPResponse response = co_await connection->exchange(request, options_.limits, deadline);
            // The flag is read after the exchange because shutdown() may have run while this
            // coroutine was suspended.
            if (!shutDown_ && connection->isReusable()) keepIdle(std::move(connection));
            co_return response;
        } catch (const HTTPTransportError& error) {
            // A failure on a new connection, or after part of an answer came, goes to the caller.
            // Otherwise the second round skips the idle list and sends again; exchange() got a
            // copy, so the request is still whole.
            stale = reused && error.kind() == HTTPTransportErrorKind::connectionClosed && !error.responseStarted();
            if (!stale) throw;
        }
    }
}

}  // namespace nuvlo::aws
