#pragma once

#include <QPointer>
#include <QSslConfiguration>
#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "OVWebRepositoryProvider/URLRequest.h"

class QNetworkAccessManager;

namespace orvane::web {

// An HTTP answer: status, header fields as the server sent them, and the body (decompressed,
// de-chunked).
struct HTTPResponse {
    int status = 0;
    std::string url;
    std::map<std::string, std::string> headers;
    std::string body;
};

// Sends requests over one QNetworkAccessManager: TLS always verified against the configured
// CAs, proxies from the system configuration, redirects only within the same origin (a bearer
// token never travels to another host). Use it from the thread that created it. The application
// makes one and passes it to every client.
class URLSession {
public:
    explicit URLSession(QSslConfiguration tls);
    // The configuration made by `makeTLS` on the first request: reading the system's authorities
    // takes about a tenth of a second, which a program's start should not wait for.
    explicit URLSession(std::function<QSslConfiguration()> makeTLS);
    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    // Awaits the answer. Throws RequestTransportError when no whole HTTP answer arrives (connection
    // refused, TLS failure, idle time-out or overall deadline, a body cut short, undecodable,
    // framed by chunks that cannot be read or beyond request.maxResponseBytes),
    // APIError::unexpectedResponse when the answer is not HTTP, InvalidHeaderError (before
    // sending anything) for a header that cannot be sent.
    QCoro::Task<HTTPResponse> send(URLRequest request);

private:
    const QSslConfiguration& tls();

    std::optional<QSslConfiguration> tls_;
    std::function<QSslConfiguration()> makeTLS_;
    QPointer<QNetworkAccessManager> manager_;
    // Gone with the session: a send waiting for the system's authorities finds it so when it
    // resumes, instead of reading a session that no longer exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A one-line description of a response for the log, header values redacted.
std::string describeResponse(const HTTPResponse& response);

}  // namespace orvane::web
