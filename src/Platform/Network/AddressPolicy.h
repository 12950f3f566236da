#pragma once

// The one rule for fetching from addresses that outside content names (link previews, remote
// images): only addresses the open internet routes to, unless the deployment serves its test
// content from this machine. A host name is looked up once, every address it has is judged,
// and the connection then goes to one of those addresses, not to a second lookup's answer (a
// name that answers a public address to the check and a loopback one to the connection gets
// nowhere).

#include <QHostAddress>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

namespace nuvlo::platform {

// Whether the address is one the open internet routes to: not loopback, unspecified,
// link-local, private (RFC 1918, unique local, shared address space), multicast or broadcast.
// An IPv4 address written in IPv6 form (mapped, or behind the NAT64 prefix 64:ff9b::/96) is
// judged as the IPv4 address; the deprecated IPv4-compatible form (::a.b.c.d) is never public.
bool isPublicAddress(const QHostAddress& address);

// Whether a deployment of this kind ("local", "test", "live") fetches outside content from
// private addresses: the local and test deployments serve their pages from this machine.
bool allowsPrivatePreviewAddresses(std::string_view deploymentKind);

// Answers a host name lookup; the default asks the system resolver. Tests answer it themselves.
using HostLookup = std::function<QList<QHostAddress>(const QString& host)>;

struct PermittedAddresses {
    enum class Outcome { permitted, refused, unresolvable, timedOut };
    Outcome outcome = Outcome::permitted;
    QList<QHostAddress> addresses;  // when permitted: where to connect, in the resolver's order
    std::string detail;             // otherwise: what went wrong, for the error
};

// Looks the URL's host up (an address literal is its own answer) and judges every address: the
// host is refused when any of them is not public, unless `allowPrivate`.
QCoro::Task<PermittedAddresses> permittedAddresses(QUrl url, bool allowPrivate, std::chrono::milliseconds timeLimit,
                                                   HostLookup lookup = {});

// A request for `url` that connects to `address` (one of its host's permitted addresses): the
// Host header and the name the TLS certificate must carry stay the URL's host.
QNetworkRequest requestToAddress(const QUrl& url, const QHostAddress& address);

}  // namespace nuvlo::platform
