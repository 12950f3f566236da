#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstddef>
#include <memory>

class QNetworkAccessManager;

namespace nuvlo::platform {

// Where update feeds come from: the network in the program, a table of texts in tests.
class UpdateFeedSource {
public:
    virtual ~UpdateFeedSource() = default;
    // The feed's bytes. Throws UpdateError. The source must outlive the tasks it hands out.
    virtual QCoro::Task<QByteArray> fetch(QUrl url) = 0;
};

// Loads feeds over https only: any other URL is refused before a connection is made, a redirect
// to a less safe scheme fails, TLS is verified with the deployment's authorities, and a feed
// larger than `maxBytes` (announced or received) is cut off.
class NetworkUpdateFeedSource final : public UpdateFeedSource {
public:
    explicit NetworkUpdateFeedSource(QSslConfiguration tls, std::size_t maxBytes,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // The verified configuration of the deployment and the feed reader's size limit.
    NetworkUpdateFeedSource();
    ~NetworkUpdateFeedSource() override;

    QCoro::Task<QByteArray> fetch(QUrl url) override;

private:
    QSslConfiguration tls_;
    std::size_t maxBytes_;
    std::chrono::milliseconds timeout_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace nuvlo::platform
