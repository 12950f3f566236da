#pragma once

// Images from the network for the kit's views (avatars, thumbnails, the image viewer): fetched
// over https only, from addresses the open internet routes to (the rule of
// Platform/Network/AddressPolicy.h, connecting to the address that was judged), with the TLS
// configuration the caller gives (the program's verified one), bounded in bytes while they
// arrive and in time overall, decoded on a worker thread with a pixel cap, a few at a time and
// within a budget of decoded bytes, and kept in a memory cache whose total size is capped.
// Every failure is an ImageLoadError; the views show their placeholder for it.

#include <QCache>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "OrvaneUI/Images/DecodeGate.h"
#include "OrvaneUI/Images/ImageDecoding.h"

class QNetworkAccessManager;
class QTimer;

namespace orvane::ui {

class RemoteImageLoader : public QObject {
    Q_OBJECT

public:
    struct Options {
        ImageLimits limits;
        std::int64_t cacheCapacityBytes = 64LL * 1024 * 1024;  // of decoded pixels
        // The decoded pixels are let go once no image was asked for this long (zero: kept):
        // a program that sits in the tray for hours need not hold pictures nobody looks at.
        std::chrono::milliseconds forgetCacheAfterIdle{0};
        int maxRedirects = 5;
        std::chrono::milliseconds transferTimeout{30'000};  // longest wait without a byte
        // One fetch from its first request to its last byte, redirects included: a body that
        // trickles in never holds one of the host's few connections for longer.
        std::chrono::milliseconds timeLimit{60'000};
        // Plain http as well, for loopback test servers; never for images from outside.
        bool allowPlainHTTP = false;
        // Loopback, link-local and private addresses: only deployments that serve their images
        // from this machine.
        bool allowPrivateAddresses = false;
        int maxConcurrentDecodes = 2;
        std::int64_t maxDecodingBytes = 256LL * 1024 * 1024;  // of the images being decoded at once
    };

    enum class CachePolicy { useCache, reloadIgnoringCache };

    // `network` may be null: the loader then makes its own.
    RemoteImageLoader(QNetworkAccessManager* network, QSslConfiguration tls, Options options, QObject* parent = nullptr);
    RemoteImageLoader(QNetworkAccessManager* network, QSslConfiguration tls, QObject* parent = nullptr);

    // Whether load() fetches this URL: https with a host (plain http only when the options allow
    // it). Redirects are held to the same rule and never go from https down to http.
    bool accepts(const QUrl& url) const;

    // Throws ImageLoadError. The URL is not cached when the policy says reload; the result is
    // cached either way (when it fits). Loads of one URL that overlap share one fetch.
    QCoro::Task<QImage> load(QUrl url, CachePolicy policy = CachePolicy::useCache);

    bool isCached(const QUrl& url) const;
    std::int64_t cachedBytes() const;
    int cachedCount() const;
    void clearCache();
    const Options& options() const noexcept { return options_; }
    const DecodeGate& decodes() const noexcept { return decodes_; }

private:
    struct Outcome;
    struct InFlight {
        QFuture<void> done;
        std::shared_ptr<std::optional<Outcome>> outcome;
    };

    QCoro::Task<QByteArray> fetch(QUrl url);
    QCoro::Task<QImage> fetchAndDecode(QUrl url);

    QNetworkAccessManager* network_;
    QSslConfiguration tls_;
    Options options_;
    QCache<QString, QImage> cache_;
    QTimer* forgetCache_ = nullptr;  // restarted by each load while forgetting is on
    QHash<QString, InFlight> inFlight_;
    DecodeGate decodes_;
};

// The loader the kit's image views inside a widget use (see Environment.h); the composition
// root sets it on its windows. Without one, remote images show their placeholder.
struct RemoteImageLoaderKey {
    using Value = RemoteImageLoader*;
    static constexpr const char* name = "remoteImageLoader";
    static Value defaultValue() { return nullptr; }
};

}  // namespace orvane::ui
