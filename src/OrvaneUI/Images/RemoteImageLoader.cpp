/*
 * Fetches images over the network, decodes them and keeps the results in a memory cache. A load
 * first looks in the cache, then joins a fetch of the same URL already under way, and only then
 * starts its own. That fetch resolves and judges each host, follows redirects by hand, and passes
 * the bytes through a gate that limits decoding. The in-flight table is what lets overlapping
 * loads share one outcome, so its entry must be made before the first wait and dropped once the
 * outcome is known.
 */
#include "OrvaneUI/Images/RemoteImageLoader.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <optional>
#include <utility>

#include "OrvaneUI/Images/ImageLoadError.h"
#include "Platform/Network/AddressPolicy.h"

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

// Only these errors let fetch() try the host's next address. Any other, such as a failed TLS
// handshake, ends the attempts.
bool isConnectionFailure(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError ||
           error == QNetworkReply::NetworkSessionFailedError || error == QNetworkReply::UnknownNetworkError;
}

// What decoding the bytes will hold, from the image's header (the worst the pixel cap allows
// when the header does not say).
std::int64_t decodedBytes(const QByteArray& bytes, const ImageLimits& limits) {
    // Reads the size from the header without decoding the pixels. A 4000 x 3000 image counts as
    // 12,000,000 pixels, so 48,000,000 bytes at 4 bytes each. The product is taken in 64 bits
    // because 50000 x 50000 already overflows a 32-bit int.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const std::int64_t pixels = size.isValid() ? std::int64_t(size.width()) * size.height() : limits.maxPixels;
    return std::min(pixels, limits.maxPixels) * 4;
}

}  // namespace

RemoteImageLoader::RemoteImageLoader(QNetworkAccessManager* network, QSslConfiguration tls, Options options,
                                     QObject* parent)
    : QObject(parent),
      network_(network ? network : new QNetworkAccessManager(this)),
      tls_(std::move(tls)),
      options_(options),
      cache_(static_cast<qsizetype>(options.cacheCapacityBytes)),
      decodes_(options.maxConcurrentDecodes, options.maxDecodingBytes) {
    // With a zero or negative interval no timer exists, which is why load() tests the pointer
    // before each start.
    if (options.forgetCacheAfterIdle > std::chrono::milliseconds::zero()) {
        forgetCache_ = new QTimer(this);
        forgetCache_->setSingleShot(true);
        forgetCache_->setInterval(options.forgetCacheAfterIdle);
        connect(forgetCache_, &QTimer::timeout, this, &RemoteImageLoader::clearCache);
    }
}

RemoteImageLoader::RemoteImageLoader(QNetworkAccessManager* network, QSslConfiguration tls, QObject* parent)
    : RemoteImageLoader(network, std::move(tls), Options{}, parent) {}

bool RemoteImageLoader::accepts(const QUrl& url) const { return fetchable(url, options_.allowPlainHTTP); }

// Holds either an image or an error. The error is kept as a value so that each waiting load can
// throw its own copy.
struct RemoteImageLoader::Outcome {
    QImage image;
    std::optional<ImageLoadError> error;
};

// The URL is taken by value because the coroutine may outlive the caller's argument.
QCoro::Task<QImage> RemoteImageLoader::load(QUrl url, CachePolicy policy) {
    if (!accepts(url)) {
        throw ImageLoadError(Kind::unsupportedScheme, "not an image URL this loader fetches: " + url.scheme().toStdString());
    }
    const QString key = cacheKey(url);
    if (forgetCache_) forgetCache_->start();
    if (policy == CachePolicy::useCache) {
        // The pointer belongs to the cache, which may delete the image on a later insert or clear,
        // so a copy is returned. QImage shares its pixels, so the copy is cheap.
        if (const QImage* cached = cache_.object(key)) {
            QImage image = *cached;
            co_return image;
        }
        if (const auto running = inFlight_.find(key); running != inFlight_.end()) {
            // Another view is already fetching this image: wait for its outcome.
            QFuture<void> done = running->done;
            // Both handles are copied before waiting: the entry is erased or replaced in the
            // meantime, which leaves the iterator unusable.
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
    // A reload replaces the entry of an older load. Those already waiting on the older one hold
    // its future and outcome, so they still get its result.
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
        // A load error is stored rather than thrown here, so the waiters receive the same error as
        // this caller.
        outcome->emplace(Outcome{QImage(), error});
    } catch (...) {
        forget();  // the waiters see the load abandoned
        throw;
    }
    forget();
    // The outcome is filled in before this, so whoever wakes finds it there.
    promise.finish();
    if ((*outcome)->error) throw *(*outcome)->error;
    const QImage image = (*outcome)->image;
    const auto cost = static_cast<qsizetype>(image.sizeInBytes());
    // The cost is the size in bytes, and the cache owns the new copy. At 4,000,000 bytes an image,
    // the default 64 MiB holds 16 before the least recently used one is dropped. An image larger
    // than the whole cache is returned but not stored.
    if (cost <= cache_.maxCost()) cache_.insert(key, new QImage(image), cost);
    // Counted from the last image that came, not from when it was asked for.
    if (forgetCache_) forgetCache_->start();
    co_return image;
}

QCoro::Task<QImage> RemoteImageLoader::fetchAndDecode(QUrl url) {
    QCoro::Task<QByteArray> fetching = fetch(url);
    QByteArray bytes = co_await std::move(fetching);
    // Admission is asked for after the download, so a slow server does not occupy a decoding
    // place. The permit is a local and therefore lasts until the decode has ended.
    QCoro::Task<DecodeGate::Permit> admitting = decodes_.admit(decodedBytes(bytes, options_.limits));
    const DecodeGate::Permit permit = co_await std::move(admitting);
    QCoro::Task<QImage> decoding = decodeImageInBackground(std::move(bytes), options_.limits);
    QImage image = co_await std::move(decoding);
    co_return image;
}

QCoro::Task<QByteArray> RemoteImageLoader::fetch(QUrl url) {
    using nuvlo::platform::PermittedAddresses;
    // One deadline covers address lookup, every address tried and all redirects. If 20 of 60
    // seconds are gone, the next step gets 40. timeLeft() never gives less than 1 ms, even once
    // the deadline has passed.
    const QDeadlineTimer deadline(options_.timeLimit);
    const auto timeLeft = [&deadline] { return std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())); };
    const auto tooSlow = [this] {
        return ImageLoadError(Kind::timedOut, "the image took longer than " + std::to_string(options_.timeLimit.count()) + " ms");
    };
    // Redirects are followed here, one at a time, so that each target is held to the same rules
    // as the first URL (and never goes from https down to plain http).
    for (int redirects = 0;; ++redirects) {
        // Done anew for each redirect, since the target may name another host.
        const PermittedAddresses permitted =
            co_await nuvlo::platform::permittedAddresses(url, options_.allowPrivateAddresses, timeLeft());
        switch (permitted.outcome) {
            case PermittedAddresses::Outcome::permitted: break;
            case PermittedAddresses::Outcome::refused: throw ImageLoadError(Kind::refusedAddress, permitted.detail);
            case PermittedAddresses::Outcome::unresolvable: throw ImageLoadError(Kind::network, permitted.detail);
            case PermittedAddresses::Outcome::timedOut: throw tooSlow();
        }
        if (deadline.hasExpired()) throw tooSlow();

        // Why the transfer was cut short by us, when it was.
        auto refusal = std::make_shared<std::optional<ImageLoadError>>();
        // Deletion is deferred because a reply must not be deleted directly while its own signals
        // are being handled. Resetting it in the loop also lets go of the previous address's
        // reply.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(nullptr, [](QNetworkReply* r) { r->deleteLater(); });
        const std::int64_t maxBytes = options_.limits.maxBytes;
        for (const QHostAddress& address : permitted.addresses) {
            QNetworkRequest request = nuvlo::platform::requestToAddress(url, address);
            request.setSslConfiguration(tls_);
            // Qt must not follow redirects itself, or the target would skip the scheme and address
            // checks.
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            // This limits the time without progress, while the timer below limits the total.
            request.setTransferTimeout(static_cast<int>(options_.transferTimeout.count()));
            QNetworkReply* reply = network_->get(request);
            owned.reset(reply);
            // Stops an oversized image before its body arrives, when the server announces the
            // length. The reason is stored before abort(), because aborting finishes the reply and
            // the code after the wait reads it. The first reason recorded is kept.
            QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refusal, maxBytes] {
                bool known = false;
                const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
                if (known && length > maxBytes && !*refusal) {
                    refusal->emplace(Kind::tooLarge, "image of " + std::to_string(length) + " bytes announced");
                    reply->abort();
                }
            });
            // Covers a length that was missing or too small by counting what really arrives.
            QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, refusal, maxBytes](qint64 received, qint64) {
                if (received > maxBytes && !*refusal) {
                    refusal->emplace(Kind::tooLarge, "image larger than " + std::to_string(maxBytes) + " bytes");
                    reply->abort();
                }
            });
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, reply, [reply, refusal, tooSlow] {
                if (!*refusal) refusal->emplace(tooSlow());
                reply->abort();
            });
            limit.start(timeLeft());
            // A reply that has already finished will not signal again, so waiting for it would
            // never end.
            if (!reply->isFinished()) {
                auto finished = qCoro(reply, &QNetworkReply::finished);
                co_await finished;
            }
            limit.stop();
            // Another address of the host may answer when this one refuses the connection.
            if (*refusal || !isConnectionFailure(reply->error())) break;
        }
        QNetworkReply* reply = owned.get();

        // Checked before the reply's own error, since an abort would otherwise be reported as a
        // cancelled network operation.
        if (*refusal) throw **refusal;
        // Without an HTTP response the attribute is empty and the status is 0, so the failure ends
        // up as a network error below.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400 && reply->hasRawHeader("Location")) {
            const QUrl target = url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
            // A step from https down to http is refused even when plain http is allowed. The step
            // up from http to https passes.
            if (!fetchable(target, options_.allowPlainHTTP) || (isHTTPS(url) && isPlainHTTP(target))) {
                throw ImageLoadError(Kind::unsupportedScheme, "redirect to " + target.scheme().toStdString() + " refused");
            }
            // With a limit of 5, five redirects are followed and the sixth throws, as the counter
            // is 0 at the first response.
            if (redirects >= options_.maxRedirects) throw ImageLoadError(Kind::network, "too many redirects");
            url = target;
            continue;
        }
        if (reply->error() != QNetworkReply::NoError) {
            if (status >= 400) throw ImageLoadError(Kind::httpStatus, "HTTP status " + std::to_string(status));
            throw ImageLoadError(Kind::network, reply->errorString().toStdString());
        }
        QByteArray bytes = reply->readAll();
        // Counts the bytes actually read, whatever the progress signals reported.
        if (bytes.size() > maxBytes) throw ImageLoadError(Kind::tooLarge, "image larger than allowed");
        co_return bytes;
    }
}

// Looks at finished images only; a load still under way does not count.
bool RemoteImageLoader::isCached(const QUrl& url) const { return cache_.contains(cacheKey(url)); }

std::int64_t RemoteImageLoader::cachedBytes() const { return cache_.totalCost(); }

int RemoteImageLoader::cachedCount() const { return static_cast<int>(cache_.count()); }

// Images already handed out stay valid, as they are copies. A load in flight still stores its
// result afterwards.
void RemoteImageLoader::clearCache() { cache_.clear(); }

}  // namespace orvane::ui
