#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <QSslConfiguration>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <optional>

#include "NuvloAWS/HTTP/Endpoint.h"
#include "NuvloAWS/HTTP/HTTPRequest.h"
#include "NuvloAWS/HTTP/HTTPResponse.h"
#include "NuvloAWS/HTTP/HTTPResponseParser.h"
#include "NuvloRuntime/Clock.h"

class QSslSocket;

namespace nuvlo::aws {

struct HTTPTimeouts {
    runtime::Duration connect{10'000};  // TCP, proxy tunnel and TLS handshake together
    runtime::Duration idle{30'000};     // longest wait without any byte moving
    // Longest one exchange may take from sending to the end of the answer, however steadily a
    // slow server keeps bytes trickling in.
    runtime::Duration total{300'000};
};

// One HTTP/1.1 connection over TLS (QSslSocket), through the application's proxy when one is set
// (an HTTP proxy is used as a CONNECT tunnel). Requests run one after the other; after a
// response the connection says whether it may carry the next one (keep-alive). Every wait runs
// on the given clock. Lives and is used on one thread.
class HTTPConnection : public QObject {
public:
    // Connects and completes the TLS handshake, within timeouts.connect and by `deadline`.
    // Throws HTTPTransportError.
    static QCoro::Task<std::unique_ptr<HTTPConnection>> open(
        Endpoint endpoint, QSslConfiguration tls, runtime::Clock& clock, HTTPTimeouts timeouts,
        runtime::Clock::TimePoint deadline = runtime::Clock::TimePoint::max());
    ~HTTPConnection() override;

    // Sends the request and reads its response, within timeouts.total and by `deadline`. Throws
    // HTTPTransportError.
    QCoro::Task<HTTPResponse> exchange(HTTPRequest request, HTTPResponseLimits limits,
                                       runtime::Clock::TimePoint deadline = runtime::Clock::TimePoint::max());

    // Whether the last response left the connection open and clean for another request.
    bool isReusable() const;
    const Endpoint& endpoint() const { return endpoint_; }
    runtime::Clock::TimePoint lastUsed() const { return lastUsed_; }

private:
    class Activity;
    struct SocketDeleter {
        void operator()(QSslSocket* socket) const;
    };

    HTTPConnection(Endpoint endpoint, runtime::Clock& clock, HTTPTimeouts timeouts);
    Activity activity(runtime::Duration timeout);
    void wake();
    [[noreturn]] void throwSocketError(bool connecting, bool responseStarted) const;

    Endpoint endpoint_;
    runtime::Clock& clock_;
    HTTPTimeouts timeouts_;
    std::unique_ptr<QSslSocket, SocketDeleter> socket_;
    std::coroutine_handle<> waiting_;
    runtime::TimerHandle timer_;
    bool woken_ = false;
    bool timedOut_ = false;
    bool closed_ = false;
    bool closeNotified_ = false;  // the peer ended TLS with close_notify
    bool reusable_ = false;
    std::optional<QAbstractSocket::SocketError> error_;
    QString errorText_;
    QStringList tlsErrors_;
    runtime::Clock::TimePoint lastUsed_{};
};

}  // namespace nuvlo::aws
