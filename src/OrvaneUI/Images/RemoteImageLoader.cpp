#include "OrvaneUI/Images/RemoteImageLoader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <optional>
#include <utility>

#include "OrvaneUI/Images/ImageLoadError.h"

namespace orvane::ui {
namespace {

using Kind = ImageLoadError::Kind;

QString cacheKey(const QUrl& url) { return url.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded); }

bool isHTTPS(const QUrl& url) { return url.scheme().compare("https", Qt::CaseInsensitive) == 0; }
bool isPlainHTTP(const QUrl& url) { return url.scheme().compare("http", Qt::CaseInsensitive) == 0; }

bool fetchable(const QUrl& url, bool allowPlainHTTP) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    return isHTTPS(url) || (allowPlainHTTP && isPlainHTTP(url));
}

}  // namespace

RemoteImageLoader::RemoteImageLoader(QNetworkAccessManager* network, QSslConfiguration tls, Options options,
                                     QObject* parent)
    : QObject(parent),
      network_(network ? network : new QNetworkAccessManager(this)),
      tls_(std::move(tls)),
      options_(options),
      cache_(static_cast<qsizetype>(options.cacheCapacityBytes)) {}

RemoteImageLoader::RemoteImageLoader(QNetworkAccessManager* network, QSslConfiguration tls, QObject* parent)
    : RemoteImageLoader(network, std::move(tls), Options{}, parent) {}

bool RemoteImageLoader::accepts(const QUrl& url) const { return fetchable(url, options_.allowPlainHTTP); }

struct RemoteImageLoader::Outcome {
    QImage image;
    std::optional<ImageLoadError> error;
};

QCoro::Task<QImage> RemoteImageLoader::load(QUrl url, CachePolicy policy) {
    if (!accepts(url)) {
        throw ImageLoadError(Kind::unsupportedScheme, "not an image URL this loader fetches: " + url.scheme().toStdString());
    }
    const QString key = cacheKey(url);
    if (policy == CachePolicy::useCache) {
        if (const QImage* cached = cache_.object(key)) {
            QImage image = *cached;
            co_return image;
        }
        if (const auto running = inFlight_.find(key); running != inFlight_.end()) {
            // Another view is already fetching this image: wait for its outcome.
            QFuture<void> done = running->done;
            const auto outcome = running->outcome;
            co_await done;
            if (!*outcome) throw ImageLoadError(Kind::network, "the image load was abandoned");
            if ((*outcome)->error) throw *(*outcome)->error;
            QImage shared = (*outcome)->image;
            co_return shared;
        }
    }

    QPromise<void> promise;
    promise.start();
    const auto outcome = std::make_shared<std::optional<Outcome>>();
    inFlight_.insert(key, InFlight{promise.future(), outcome});
    // Only our own entry: a reload may have started a newer one meanwhile.
    const auto forget = [this, &key, &outcome] {
        if (const auto ours = inFlight_.find(key); ours != inFlight_.end() && ours->outcome == outcome) inFlight_.erase(ours);
    };
    try {
        QCoro::Task<QImage> loading = fetchAndDecode(url);
        QImage loaded = co_await std::move(loading);
        outcome->emplace(Outcome{std::move(loaded), std::nullopt});
    } catch (const ImageLoadError& error) {
        outcome->emplace(Outcome{QImage(), error});
    } catch (...) {
        forget();  // the waiters see the load abandoned
        throw;
    }
    forget();
    promise.finish();
    if ((*outcome)->error) throw *(*outcome)->error;
    const QImage image = (*outcome)->image;
    const auto cost = static_cast<qsizetype>(image.sizeInBytes());
    if (cost <= cache_.maxCost()) cache_.insert(key, new QImage(image), cost);
    co_return image;
}

QCoro::Task<QImage> RemoteImageLoader::fetchAndDecode(QUrl url) {
    QCoro::Task<QByteArray> fetching = fetch(url);
    QByteArray bytes = co_await std::move(fetching);
    QCoro::Task<QImage> decoding = decodeImageInBackground(std::move(bytes), options_.limits);
    QImage image = co_await std::move(decoding);
    co_return image;
}

QCoro::Task<QByteArray> RemoteImageLoader::fetch(QUrl url) {
    QNetworkRequest request(url);
    request.setSslConfiguration(tls_);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(options_.maxRedirects);
    request.setTransferTimeout(static_cast<int>(options_.transferTimeout.count()));
    QNetworkReply* reply = network_->get(request);

    // Why the transfer was cut short by us, when it was.
    auto refusal = std::make_shared<std::optional<ImageLoadError>>();
    const std::int64_t maxBytes = options_.limits.maxBytes;
    auto current = std::make_shared<QUrl>(url);
    const bool allowPlainHTTP = options_.allowPlainHTTP;
    // The same rule as for the first URL, and never from https down to plain http.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, refusal, current, allowPlainHTTP](const QUrl& target) {
        const QUrl resolved = current->resolved(target);
        if (!fetchable(resolved, allowPlainHTTP) || (isHTTPS(*current) && isPlainHTTP(resolved))) {
            refusal->emplace(Kind::unsupportedScheme, "redirect to " + resolved.scheme().toStdString() + " refused");
            reply->abort();
            return;
        }
        *current = resolved;
        emit reply->redirectAllowed();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refusal, maxBytes] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > maxBytes && !*refusal) {
            refusal->emplace(Kind::tooLarge, "image of " + std::to_string(length) + " bytes announced");
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, refusal, maxBytes](qint64 received, qint64) {
        if (received > maxBytes && !*refusal) {
            refusal->emplace(Kind::tooLarge, "image larger than " + std::to_string(maxBytes) + " bytes");
            reply->abort();
        }
    });

    if (!reply->isFinished()) {
        auto finished = qCoro(reply, &QNetworkReply::finished);
        co_await finished;
    }
    reply->deleteLater();

    if (*refusal) throw **refusal;
    if (reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 400) throw ImageLoadError(Kind::httpStatus, "HTTP status " + std::to_string(status));
        // Qt refuses some redirects itself (to a scheme it has no handler for).
        if (reply->error() == QNetworkReply::ProtocolUnknownError ||
            reply->error() == QNetworkReply::InsecureRedirectError) {
            throw ImageLoadError(Kind::unsupportedScheme, reply->errorString().toStdString());
        }
        throw ImageLoadError(Kind::network, reply->errorString().toStdString());
    }
    QByteArray bytes = reply->readAll();
    if (bytes.size() > maxBytes) throw ImageLoadError(Kind::tooLarge, "image larger than allowed");
    co_return bytes;
}

bool RemoteImageLoader::isCached(const QUrl& url) const { return cache_.contains(cacheKey(url)); }

std::int64_t RemoteImageLoader::cachedBytes() const { return cache_.totalCost(); }

int RemoteImageLoader::cachedCount() const { return static_cast<int>(cache_.count()); }

void RemoteImageLoader::clearCache() { cache_.clear(); }

}  // namespace orvane::ui
