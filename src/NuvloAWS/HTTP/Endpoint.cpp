/*
 * Turns an https URL into a host and port, and that pair into a Host header value.
 */
#include "NuvloAWS/HTTP/Endpoint.h"

#include <QUrl>

#include "NuvloAWS/HTTP/HTTPTransportError.h"

namespace nuvlo::aws {

Endpoint Endpoint::parse(std::string_view url) {
    const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
    const bool originOnly = parsed.path().isEmpty() || parsed.path() == QLatin1String("/");
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("https") || parsed.host().isEmpty() || !originOnly ||
        parsed.hasQuery() || parsed.hasFragment() || !parsed.userInfo().isEmpty()) {
        throw HTTPTransportError(HTTPTransportErrorKind::invalidRequest, "not an https origin: " + std::string(url));
    }
    Endpoint endpoint;
    endpoint.host = parsed.host().toStdString();
    // The argument is what QUrl returns when the URL names no port.
    endpoint.port = static_cast<std::uint16_t>(parsed.port(443));
    return endpoint;
}

std::string Endpoint::hostHeader() const {
    // QUrl gives IPv6 hosts without brackets, and a colon marks them: "::1" with port 8443 becomes
    // "[::1]:8443".
    std::string text = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != 443) text += ":" + std::to_string(port);
    return text;
}

}  // namespace nuvlo::aws
