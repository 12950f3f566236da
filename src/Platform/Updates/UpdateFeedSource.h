#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

#include "NuvloRuntime/Clock.h"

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
// to a less safe scheme fails, TLS is verified with the deployment's authorities, a feed larger
// than `maxBytes` (announced or received) is cut off, and a load fails when no byte moves for
// `timeout` or when the whole of it takes longer than `deadline` (a feed trickling a byte now and
// then would otherwise keep the check, and the user's "Check for updates", waiting for minutes).
class NetworkUpdateFeedSource final : public UpdateFeedSource {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{std::chrono::seconds(30)};
    static constexpr std::chrono::milliseconds kDefaultDeadline{std::chrono::seconds(60)};

    NetworkUpdateFeedSource(QSslConfiguration tls, std::size_t maxBytes, runtime::Clock& clock,
                            std::chrono::milliseconds timeout = kDefaultTimeout,
                            std::chrono::milliseconds deadline = kDefaultDeadline);
    // The verified configuration of the deployment (made for the first fetch: reading the
    // system's authorities takes about a tenth of a second, which the program's start should
    // not wait for) and the feed reader's size limit.
    NetworkUpdateFeedSource();
    ~NetworkUpdateFeedSource() override;

    QCoro::Task<QByteArray> fetch(QUrl url) override;

private:
    std::optional<QSslConfiguration> tls_;
    std::size_t maxBytes_;
    runtime::Clock& clock_;
    std::chrono::milliseconds timeout_;
    std::chrono::milliseconds deadline_;
    std::unique_ptr<QNetworkAccessManager> network_;
    // Gone with the source: a fetch waiting for the system's authorities finds it so when it
    // resumes, instead of reading a source that no longer exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nuvlo::platform
