#include "Platform/Updates/UpdateFeedSource.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QCoroFuture>
#include <QCoroSignal>

#include "Platform/Network/TrustedAuthorities.h"
#include "Platform/Runtime/SystemClock.h"
#include "Platform/Updates/AppcastFeed.h"
#include "Platform/Updates/UpdateError.h"

namespace nuvlo::platform {

NetworkUpdateFeedSource::NetworkUpdateFeedSource(QSslConfiguration tls, std::size_t maxBytes, runtime::Clock& clock,
                                                 std::chrono::milliseconds timeout, std::chrono::milliseconds deadline)
    : tls_(std::move(tls)),
      maxBytes_(maxBytes),
      clock_(clock),
      timeout_(timeout),
      deadline_(deadline),
      network_(std::make_unique<QNetworkAccessManager>()) {}

NetworkUpdateFeedSource::NetworkUpdateFeedSource()
    : NetworkUpdateFeedSource(QSslConfiguration(), AppcastFeed::kMaxFeedBytes, systemClock()) {
    tls_.reset();
}

NetworkUpdateFeedSource::~NetworkUpdateFeedSource() = default;

QCoro::Task<QByteArray> NetworkUpdateFeedSource::fetch(QUrl url) {
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        throw UpdateError(UpdateError::Kind::insecureFeedURL,
                          "The update feed " + url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toStdString() +
                              " is not an https address; it is not loaded.");
    }
    if (!tls_) {
        const std::weak_ptr<bool> alive = alive_;
        co_await systemAuthoritiesRead();
        if (alive.expired()) throw UpdateError(UpdateError::Kind::network, "The update feed was not loaded: its reader has ended.");
        tls_ = verifiedTLSConfiguration();
    }
    QNetworkRequest request(url);
    request.setSslConfiguration(*tls_);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(static_cast<int>(timeout_.count()));

    QPointer<QNetworkReply> reply = network_->get(request);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply.data(), [](QNetworkReply* r) {
        if (r != nullptr) r->deleteLater();
    });
    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    auto overDeadline = std::make_shared<bool>(false);
    const runtime::TimerHandle deadline = clock_.schedule(deadline_, [reply, overDeadline] {
        if (reply.isNull() || reply->isFinished()) return;
        *overDeadline = true;
        reply->abort();
    });
    const auto limit = maxBytes_;
    QNetworkReply* raw = reply.data();
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, tooLarge, limit] {
        bool known = false;
        const auto announced = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > static_cast<qlonglong>(limit)) {
            *tooLarge = true;
            raw->abort();
        }
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, body, tooLarge, limit] {
        body->append(raw->readAll());
        if (static_cast<std::size_t>(body->size()) > limit) {
            *tooLarge = true;
            body->clear();
            raw->abort();
        }
    });
    if (!raw->isFinished()) co_await qCoro(raw, &QNetworkReply::finished);

    if (*tooLarge) {
        throw UpdateError(UpdateError::Kind::feedTooLarge,
                          "The update feed is larger than " + std::to_string(limit) + " bytes; it is not read.");
    }
    if (*overDeadline) {
        throw UpdateError(UpdateError::Kind::network,
                          "The update feed could not be loaded: it took longer than " +
                              std::to_string(std::chrono::duration_cast<std::chrono::seconds>(deadline_).count()) +
                              " seconds.",
                          true);
    }
    if (raw->error() != QNetworkReply::NoError) {
        throw UpdateError(UpdateError::Kind::network, "The update feed could not be loaded: " + raw->errorString().toStdString(),
                          true);
    }
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        throw UpdateError(UpdateError::Kind::network, "The update feed answered with status " + std::to_string(status) + ".",
                          status >= 500);
    }
    if (raw->url().scheme() != QLatin1String("https")) {
        throw UpdateError(UpdateError::Kind::insecureFeedURL, "The update feed was redirected away from https.");
    }
    body->append(raw->readAll());
    if (static_cast<std::size_t>(body->size()) > limit) {
        throw UpdateError(UpdateError::Kind::feedTooLarge,
                          "The update feed is larger than " + std::to_string(limit) + " bytes; it is not read.");
    }
    co_return *body;
}

}  // namespace nuvlo::platform
