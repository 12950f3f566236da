#pragma once

#include <QPointer>
#include <QSslConfiguration>
#include <QCoroTask>

#include <map>
#include <memory>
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
    QSslConfiguration tls_;
    QPointer<QNetworkAccessManager> manager_;
};

// A one-line description of a response for the log, header values redacted.
std::string describeResponse(const HTTPResponse& response);

}  // namespace orvane::web
