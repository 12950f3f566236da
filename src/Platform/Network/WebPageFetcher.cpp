#include "Platform/Network/WebPageFetcher.h"

#include <QDeadlineTimer>
#include <QFuture>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <memory>
#include <optional>
#include <utility>

namespace nuvlo::platform {

using Kind = WebPageFetchError::Kind;

namespace {

bool isWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool inSubnet(const QHostAddress& address, const char* subnet) {
    return address.isInSubnet(QHostAddress::parseSubnet(QString::fromLatin1(subnet)));
}

// The outcome of a host lookup that may also end by the time limit.
struct Lookup {
    std::optional<QHostInfo> info;
    bool timedOut = false;
};

}  // namespace

bool isPublicAddress(const QHostAddress& address) {
    if (address.isNull()) return false;
    bool isMappedV4 = false;
    const quint32 v4 = address.toIPv4Address(&isMappedV4);
    if (address.protocol() == QAbstractSocket::IPv6Protocol && isMappedV4) return isPublicAddress(QHostAddress(v4));
    if (address.isLoopback() || address.isLinkLocal() || address.isMulticast() || address.isBroadcast() ||
        address.isUniqueLocalUnicast() || address.isSiteLocal()) {
        return false;
    }
    static constexpr const char* refused[] = {
        "0.0.0.0/8",       "10.0.0.0/8",    "100.64.0.0/10",    "127.0.0.0/8", "169.254.0.0/16",
        "172.16.0.0/12",   "192.0.0.0/24",  "192.168.0.0/16",   "198.18.0.0/15", "240.0.0.0/4",
        "::/128",          "::1/128",       "64:ff9b:1::/48",   "fc00::/7",    "fe80::/10",
    };
    for (const char* subnet : refused) {
        if (inSubnet(address, subnet)) return false;
    }
    return true;
}

bool allowsPrivatePreviewAddresses(std::string_view deploymentKind) {
    return deploymentKind == "local" || deploymentKind == "test";
}

WebPageFetcher::WebPageFetcher(QNetworkAccessManager* network, QSslConfiguration tls, Options options, QObject* parent)
    : QObject(parent),
      network_(network ? network : new QNetworkAccessManager(this)),
      tls_(std::move(tls)),
      options_(options) {}

QCoro::Task<void> WebPageFetcher::checkHost(const QUrl& url) {
    if (options_.allowPrivateAddresses) co_return;
    const QString host = url.host();
    if (QHostAddress literal; literal.setAddress(host)) {
        if (!isPublicAddress(literal)) throw WebPageFetchError(Kind::refusedAddress, "address " + host.toStdString() + " refused");
        co_return;
    }
    // A name is refused when any of its addresses is not public: the connection may use any.
    auto state = std::make_shared<Lookup>();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    QHostInfo::lookupHost(host, this, [state, promise](const QHostInfo& info) {
        if (state->info || state->timedOut) return;
        state->info = info;
        promise->finish();
    });
    QTimer::singleShot(options_.timeLimit, this, [state, promise] {
        if (state->info || state->timedOut) return;
        state->timedOut = true;
        promise->finish();
    });
    co_await done;
    if (state->timedOut) throw WebPageFetchError(Kind::timedOut, "looking up " + host.toStdString() + " took too long");
    const auto addresses = state->info->addresses();
    if (state->info->error() != QHostInfo::NoError || addresses.isEmpty()) {
        throw WebPageFetchError(Kind::unresolvable, "no address for " + host.toStdString());
    }
    for (const QHostAddress& address : addresses) {
        if (!isPublicAddress(address)) {
            throw WebPageFetchError(Kind::refusedAddress, host.toStdString() + " resolves to a non-public address");
        }
    }
}

QCoro::Task<FetchedWebPage> WebPageFetcher::fetch(QUrl url) {
    const QDeadlineTimer deadline(options_.timeLimit);
    const auto timeLeft = [&deadline] { return std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())); };
    for (int redirects = 0;; ++redirects) {
        if (!isWebScheme(url)) {
            throw WebPageFetchError(Kind::unsupportedScheme, "not a web address: " + url.scheme().toStdString());
        }
        co_await checkHost(url);
        if (deadline.hasExpired()) throw WebPageFetchError(Kind::timedOut, "the page took too long");

        QNetworkRequest request(url);
        request.setSslConfiguration(tls_);
        // Redirects are followed here, one at a time, so that each target is checked like the first.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) Nuvlo"));
        QNetworkReply* reply = network_->get(request);
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) { r->deleteLater(); });

        auto body = std::make_shared<QByteArray>();
        auto truncated = std::make_shared<bool>(false);
        auto timedOut = std::make_shared<bool>(false);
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
        if (!*truncated) body->append(reply->read(std::max<qint64>(0, maxBytes - body->size())));
        co_return FetchedWebPage{url, status, std::move(*body), *truncated};
    }
}

}  // namespace nuvlo::platform
