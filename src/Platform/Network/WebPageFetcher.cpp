#include "Platform/Network/WebPageFetcher.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <qcoro/qcorosignal.h>

#include <memory>
#include <utility>

namespace nuvlo::platform {

using Kind = WebPageFetchError::Kind;

namespace {

bool isWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// Failures of the connection itself, after which another address of the host may still answer.
bool isConnectionFailure(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
            return true;
        default:
            return false;
    }
}

// Whether the error is the one Qt reports for an error status (the page is whole: error pages
// are pages too), as opposed to a transfer that broke off. Qt reports a body that fails to
// decompress as an unknown content error too, on any status.
bool isStatusError(QNetworkReply::NetworkError error, int status) {
    if (status < 400) return false;
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

}  // namespace

WebPageFetcher::WebPageFetcher(QNetworkAccessManager* network, QSslConfiguration tls, Options options, QObject* parent)
    : QObject(parent),
      network_(network ? network : new QNetworkAccessManager(this)),
      tls_(std::move(tls)),
      options_(options) {}

QCoro::Task<FetchedWebPage> WebPageFetcher::fetch(QUrl url) {
    const QDeadlineTimer deadline(options_.timeLimit);
    const auto timeLeft = [&deadline] { return std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())); };
    for (int redirects = 0;; ++redirects) {
        if (!isWebScheme(url)) {
            throw WebPageFetchError(Kind::unsupportedScheme, "not a web address: " + url.scheme().toStdString());
        }
        const PermittedAddresses permitted =
            co_await permittedAddresses(url, options_.allowPrivateAddresses, timeLeft(), options_.lookup);
        switch (permitted.outcome) {
            case PermittedAddresses::Outcome::permitted: break;
            case PermittedAddresses::Outcome::refused: throw WebPageFetchError(Kind::refusedAddress, permitted.detail);
            case PermittedAddresses::Outcome::unresolvable: throw WebPageFetchError(Kind::unresolvable, permitted.detail);
            case PermittedAddresses::Outcome::timedOut: throw WebPageFetchError(Kind::timedOut, permitted.detail);
        }
        if (deadline.hasExpired()) throw WebPageFetchError(Kind::timedOut, "the page took too long");

        auto body = std::make_shared<QByteArray>();
        auto truncated = std::make_shared<bool>(false);
        auto timedOut = std::make_shared<bool>(false);
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(nullptr, [](QNetworkReply* r) { r->deleteLater(); });
        // The connection goes to an address that was judged, the next one when one refuses it.
        for (const QHostAddress& address : permitted.addresses) {
            QNetworkRequest request = requestToAddress(url, address);
            request.setSslConfiguration(tls_);
            // Redirects are followed here, one at a time, so that each target is checked like the first.
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) Nuvlo"));
            QNetworkReply* reply = network_->get(request);
            owned.reset(reply);

            const std::int64_t maxBytes = options_.maxBytes;
            QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, truncated, maxBytes] {
                if (*truncated) return;
                const qint64 room = maxBytes - body->size();
                body->append(reply->read(std::max<qint64>(0, room)));
                if (reply->bytesAvailable() > 0) {
                    // More than the cap: keep what fits and stop the transfer.
                    *truncated = true;
                    reply->abort();
                }
            });
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, reply, [reply, timedOut] {
                *timedOut = true;
                reply->abort();
            });
            limit.start(timeLeft());
            if (!reply->isFinished()) co_await qCoro(reply, &QNetworkReply::finished);
            limit.stop();
            if (*timedOut || !isConnectionFailure(reply->error()) || !body->isEmpty()) break;
        }
        QNetworkReply* reply = owned.get();

        if (*timedOut) throw WebPageFetchError(Kind::timedOut, "the page took too long");
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!*truncated && reply->error() != QNetworkReply::NoError && status == 0) {
            throw WebPageFetchError(Kind::network, reply->errorString().toStdString());
        }
        if (status >= 300 && status < 400 && reply->hasRawHeader("Location")) {
            if (redirects >= options_.maxRedirects) {
                throw WebPageFetchError(Kind::tooManyRedirects,
                                        "more than " + std::to_string(options_.maxRedirects) + " redirects");
            }
            url = url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
            continue;
        }
        if (!*truncated) {
            body->append(reply->read(std::max<qint64>(0, options_.maxBytes - body->size())));
            // A transfer that broke off after the head (a connection reset, a compressed body
            // that would not decode or expanded past the network layer's bound) left part of
            // the page.
            *truncated = reply->error() != QNetworkReply::NoError && !isStatusError(reply->error(), status);
        }
        co_return FetchedWebPage{url, status, std::move(*body), *truncated};
    }
}

}  // namespace nuvlo::platform
