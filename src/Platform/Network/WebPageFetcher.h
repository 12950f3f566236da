#pragma once

// Fetching a web page that a post links to, for its preview. The page is outside input from an
// address anyone can put into a post, so the fetch is held to firm bounds: http(s) only, a few
// redirects (each one checked again), a cap on the bytes read, one time limit for the whole
// fetch, and no addresses on this machine or its private networks unless the deployment is the
// local one (its test pages live on loopback; the rule is the one of AddressPolicy.h). Every
// refusal or failure is a WebPageFetchError.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "Platform/Network/AddressPolicy.h"

class QNetworkAccessManager;

namespace nuvlo::platform {

class WebPageFetchError final : public std::runtime_error {
public:
    enum class Kind {
        unsupportedScheme,  // not http or https, or a redirect to such an address
        refusedAddress,     // the host is (or resolves to) a loopback, link-local or private address
        unresolvable,       // the host name has no address
        tooManyRedirects,
        timedOut,
        network,            // the transfer failed (connection, TLS)
    };

    WebPageFetchError(Kind kind, const std::string& detail) : std::runtime_error(detail), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

struct FetchedWebPage {
    QUrl url;               // where the page was read from, after redirects
    int status = 0;         // the HTTP status; error pages are pages too
    QByteArray body;        // at most the byte cap
    bool truncated = false; // the page was cut: longer than the cap, or its transfer broke off
};

class WebPageFetcher : public QObject {
    Q_OBJECT

public:
    struct Options {
        int maxRedirects = 3;
        std::int64_t maxBytes = 1024 * 1024;
        std::chrono::milliseconds timeLimit{10'000};
        // Loopback, link-local and private addresses: only the local deployment serves from them.
        bool allowPrivateAddresses = false;
        HostLookup lookup;  // the system resolver when empty
    };

    // `network` may be null: the fetcher then makes its own.
    WebPageFetcher(QNetworkAccessManager* network, QSslConfiguration tls, Options options, QObject* parent = nullptr);

    const Options& options() const noexcept { return options_; }
    void setAllowPrivateAddresses(bool allowed) noexcept { options_.allowPrivateAddresses = allowed; }

    // Throws WebPageFetchError.
    QCoro::Task<FetchedWebPage> fetch(QUrl url);

private:
    QNetworkAccessManager* network_;
    QSslConfiguration tls_;
    Options options_;
};

}  // namespace nuvlo::platform
