/*
 * Judges whether a URL's host may be contacted and builds a request pinned to one judged address.
 * permittedAddresses gathers the host's addresses from a literal, a supplied lookup or the system
 * resolver, then passes each to isPublicAddress unless private ones are allowed. A caller takes an
 * address from a permitted result and gives it to requestToAddress, so connecting needs no second
 * lookup.
 */
#include "Platform/Network/AddressPolicy.h"

#include <QFuture>
#include <QHostInfo>
#include <QObject>
#include <QPromise>
#include <QTimer>
#include <qcoro/qcorofuture.h>

#include <memory>
#include <optional>

namespace nuvlo::platform {

namespace {

bool inSubnet(const QHostAddress& address, const char* subnet) {
    return address.isInSubnet(QHostAddress::parseSubnet(QString::fromLatin1(subnet)));
}

// The IPv4 address in the last 32 bits of an IPv6 address.
QHostAddress embeddedIPv4(const QHostAddress& address) {
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    // Bytes are in network order: a tail of 10, 0, 0, 1 gives 10 << 24 | 1, which is 10.0.0.1.
    return QHostAddress((quint32(bytes[12]) << 24) | (quint32(bytes[13]) << 16) | (quint32(bytes[14]) << 8) | bytes[15]);
}

}  // namespace

bool isPublicAddress(const QHostAddress& address) {
    if (address.isNull()) return false;
    bool isMappedV4 = false;
    const quint32 v4 = address.toIPv4Address(&isMappedV4);
    // The protocol test ends the recursion: a plain IPv4 address also sets the flag and would
    // otherwise call this function forever.
    if (address.protocol() == QAbstractSocket::IPv6Protocol && isMappedV4) return isPublicAddress(QHostAddress(v4));
    // NAT64 translates this prefix to the IPv4 address in its last 32 bits, on the local network.
    if (address.protocol() == QAbstractSocket::IPv6Protocol && inSubnet(address, "64:ff9b::/96")) {
        return isPublicAddress(embeddedIPv4(address));
    }
    if (address.isLoopback() || address.isLinkLocal() || address.isMulticast() || address.isBroadcast() ||
        address.isUniqueLocalUnicast() || address.isSiteLocal()) {
        return false;
    }
    static constexpr const char* refused[] = {
        "0.0.0.0/8",     "10.0.0.0/8",   "100.64.0.0/10", "127.0.0.0/8",    "169.254.0.0/16",
        "172.16.0.0/12", "192.0.0.0/24", "192.168.0.0/16", "198.18.0.0/15", "240.0.0.0/4",
        "::/96",  // unspecified, loopback and the deprecated IPv4-compatible form
        "64:ff9b:1::/48", "fc00::/7",    "fe80::/10",
    };
    for (const char* subnet : refused) {
        if (inSubnet(address, subnet)) return false;
    }
    return true;
}

// The match is exact, so an unknown or empty kind gets the strict rule.
bool allowsPrivatePreviewAddresses(std::string_view deploymentKind) {
    return deploymentKind == "local" || deploymentKind == "test";
}

// The time limit covers only the system resolver; a literal needs no wait and a supplied lookup
// runs synchronously. The parameters are taken by value so they outlive the caller's arguments
// while the coroutine is suspended.
QCoro::Task<PermittedAddresses> permittedAddresses(QUrl url, bool allowPrivate, std::chrono::milliseconds timeLimit,
                                                   HostLookup lookup) {
    using Outcome = PermittedAddresses::Outcome;
    const QString host = url.host();
    QList<QHostAddress> addresses;
    if (QHostAddress literal; literal.setAddress(host)) {
        addresses = {literal};
    } else if (lookup) {
        addresses = lookup(host);
    } else {
        // The lookup may outlive this wait: what it reports afterwards goes nowhere.
        struct Lookup {
            std::optional<QHostInfo> info;
            bool timedOut = false;
            QPromise<void> done;
        };
        auto state = std::make_shared<Lookup>();
        state->done.start();
        QFuture<void> done = state->done.future();
        auto context = std::make_unique<QObject>();
        QHostInfo::lookupHost(host, context.get(), [state](const QHostInfo& info) {
            // Lookup and timer race, and the first to arrive records its result and finishes the
            // promise. The same test in both callbacks turns the later one into a no-op.
            if (state->info || state->timedOut) return;
            state->info = info;
            state->done.finish();
        });
        QTimer::singleShot(timeLimit, context.get(), [state] {
            if (state->info || state->timedOut) return;
            state->timedOut = true;
            state->done.finish();
        });
        co_await done;
        if (state->timedOut) co_return PermittedAddresses{Outcome::timedOut, {}, "looking up " + host.toStdString() + " took too long"};
        // When timedOut is false, info has been set, since nothing else finishes the promise. A
        // lookup error leaves the list empty and is reported as unresolvable below.
        if (state->info->error() == QHostInfo::NoError) addresses = state->info->addresses();
    }
    if (addresses.isEmpty()) co_return PermittedAddresses{Outcome::unresolvable, {}, "no address for " + host.toStdString()};
    if (!allowPrivate) {
        // One non-public address refuses the whole host, even beside public ones, so the caller
        // may connect to whichever it picks from a permitted list.
        for (const QHostAddress& address : addresses) {
            if (!isPublicAddress(address)) {
                co_return PermittedAddresses{Outcome::refused, {}, host.toStdString() + " is or resolves to a non-public address"};
            }
        }
    }
    co_return PermittedAddresses{Outcome::permitted, std::move(addresses), {}};
}

QNetworkRequest requestToAddress(const QUrl& url, const QHostAddress& address) {
    // A URL that already names this address needs no rewriting; a host name parses to a null
    // address and goes on.
    if (QHostAddress(url.host()) == address) return QNetworkRequest(url);
    QUrl target = url;
    target.setHost(address.toString());
    QNetworkRequest request(target);
    const QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // The encoded host is plain ASCII, so toLatin1 loses nothing. An explicit port is kept, as in
    // "example.org:8080"; -1 means the URL names none.
    request.setRawHeader("Host", url.port() == -1 ? host : host + ':' + QByteArray::number(url.port()));
    // Without this the certificate would be checked against the numeric address now in the URL.
    request.setPeerVerifyName(url.host());
    return request;
}

}  // namespace nuvlo::platform
