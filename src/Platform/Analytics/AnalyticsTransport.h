#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QUrl>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QNetworkAccessManager;

namespace nuvlo::platform {

struct AnalyticsRequest {
    enum class Method { get, post };
    Method method = Method::get;
    QUrl url;
    std::string authorization;  // the Authorization header's value
    QByteArray body;            // JSON, for posts
};

struct AnalyticsResponse {
    int status = 0;  // 0: no answer (refused, lost connection, time-out)
    QByteArray body;
    std::string errorText;
};

// How the analytics client reaches its service; tests answer requests by hand.
class AnalyticsTransport {
public:
    virtual ~AnalyticsTransport() = default;
    // `done` runs once, later, on this thread; never after the transport is gone.
    virtual void send(AnalyticsRequest request, std::function<void(AnalyticsResponse)> done) = 0;
};

// Over the network: https only (anything else is refused without a connection), verified TLS,
// answers cut off at kMaxResponseBytes.
class NetworkAnalyticsTransport final : public AnalyticsTransport {
public:
    static constexpr std::size_t kMaxResponseBytes = 64 * 1024;

    explicit NetworkAnalyticsTransport(QSslConfiguration tls);
    // With the deployment's verified TLS configuration, made for the first request: a request
    // made while the system's authorities are still being read waits for them with the event loop
    // running (the client sends its first requests as the program starts).
    NetworkAnalyticsTransport();
    ~NetworkAnalyticsTransport() override;

    void send(AnalyticsRequest request, std::function<void(AnalyticsResponse)> done) override;

private:
    std::optional<QSslConfiguration> tls_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace nuvlo::platform
