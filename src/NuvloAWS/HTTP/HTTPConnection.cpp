/*
 * Runs HTTP exchanges one at a time over a TLS socket, turning Qt's signals into something a
 * coroutine can wait for. The signal handlers record what happened and call wake(); open() and
 * exchange() loop, look at those records and at the socket itself, and wait through Activity
 * between rounds. What woke them is not passed on, so each round checks everything again. There is
 * one slot for a waiting coroutine, so two must never wait on the same connection. exchange()
 * works out at its end whether another may follow.
 */
#include "NuvloAWS/HTTP/HTTPConnection.h"

#include <QMetaObject>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QSslSocket>
#include <QUrl>

#include "NuvloAWS/HTTP/HTTPTransportError.h"

namespace nuvlo::aws {

namespace {

// The application's proxy for an https request to this endpoint. An HTTP proxy carries https as
// a CONNECT tunnel, so a caching HTTP proxy is used the same way; SOCKS5 works as it is.
QNetworkProxy proxyFor(const Endpoint& endpoint) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromStdString(endpoint.host));
    url.setPort(endpoint.port);
    for (QNetworkProxy proxy : QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url))) {
        switch (proxy.type()) {
            case QNetworkProxy::NoProxy:
            case QNetworkProxy::HttpProxy:
            case QNetworkProxy::Socks5Proxy:
                return proxy;
            case QNetworkProxy::HttpCachingProxy:
                proxy.setType(QNetworkProxy::HttpProxy);
                return proxy;
            // These entries cannot carry the tunnel or name no proxy, so the next one is tried. If
            // none is usable, the connection is made directly.
            case QNetworkProxy::DefaultProxy:
            case QNetworkProxy::FtpCachingProxy:
                break;
        }
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

// The connecting flag separates a connection that never came up from one that was lost. This
// matters to HTTPClient::send(), which only repeats a request for connectionClosed.
HTTPTransportErrorKind kindOf(QAbstractSocket::SocketError error, bool connecting) {
    switch (error) {
        case QAbstractSocket::HostNotFoundError:
            return HTTPTransportErrorKind::hostNotFound;
        case QAbstractSocket::SslHandshakeFailedError:
        case QAbstractSocket::SslInternalError:
        case QAbstractSocket::SslInvalidUserDataError:
            return HTTPTransportErrorKind::tlsFailed;
        case QAbstractSocket::ProxyAuthenticationRequiredError:
        case QAbstractSocket::ProxyConnectionRefusedError:
        case QAbstractSocket::ProxyConnectionClosedError:
        case QAbstractSocket::ProxyConnectionTimeoutError:
        case QAbstractSocket::ProxyNotFoundError:
        case QAbstractSocket::ProxyProtocolError:
            return HTTPTransportErrorKind::proxyFailed;
        case QAbstractSocket::SocketTimeoutError:
            return HTTPTransportErrorKind::timedOut;
        case QAbstractSocket::RemoteHostClosedError:
            return connecting ? HTTPTransportErrorKind::connectFailed : HTTPTransportErrorKind::connectionClosed;
        default:
            return connecting ? HTTPTransportErrorKind::connectFailed : HTTPTransportErrorKind::connectionClosed;
    }
}

}  // namespace

// Suspends the calling coroutine until the socket reports anything or the time-out passes;
// yields false on time-out. The coroutine is resumed from the event loop, never from inside a
// socket signal, so it may delete the socket.
class HTTPConnection::Activity {
public:
    Activity(HTTPConnection& connection, runtime::Duration timeout) : connection_(connection), timeout_(timeout) {}
    // True when a signal came while nobody was waiting. The coroutine then goes on without
    // suspending, and no timer is started.
    bool await_ready() const noexcept { return connection_.woken_; }
    void await_suspend(std::coroutine_handle<> handle) {
        auto& c = connection_;
        c.waiting_ = handle;
        c.timedOut_ = false;
        c.timer_ = c.clock_.schedule(timeout_, [&c] {
            c.timedOut_ = true;
            c.wake();
        });
    }
    // Signals that arrived since the wake-up was queued are merged into this one by clearing
    // woken_. The timer may also have fired in that gap, so false does not prove that nothing
    // happened; callers look at the socket once more before giving up.
    bool await_resume() {
        auto& c = connection_;
        c.timer_.cancel();
        c.woken_ = false;
        return !std::exchange(c.timedOut_, false);
    }

private:
    HTTPConnection& connection_;
    runtime::Duration timeout_;
};

void HTTPConnection::SocketDeleter::operator()(QSslSocket* socket) const {
    // The object is deleted from the event loop because this may run below one of the socket's own
    // signals.
    socket->abort();
    socket->deleteLater();
}

HTTPConnection::HTTPConnection(Endpoint endpoint, runtime::Clock& clock, HTTPTimeouts timeouts)
    : endpoint_(std::move(endpoint)), clock_(clock), timeouts_(timeouts), socket_(new QSslSocket) {
    auto* socket = socket_.get();
    connect(socket, &QSslSocket::encrypted, this, [this] { wake(); });
    connect(socket, &QSslSocket::readyRead, this, [this] { wake(); });
    // Lets exchange() refill the send window, and makes progress in sending restart the idle
    // time-out.
    connect(socket, &QSslSocket::bytesWritten, this, [this] { wake(); });
    connect(socket, &QSslSocket::disconnected, this, [this] {
        closed_ = true;
        wake();
    });
    connect(socket, &QSslSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        // The TLS layer reports the peer's close_notify with this text, translated as here;
        // a bare end of the TCP connection comes with the socket's own text instead.
        if (error == QAbstractSocket::RemoteHostClosedError &&
            socket->errorString() == QSslSocket::tr("The TLS/SSL connection has been closed")) {
            closeNotified_ = true;
        }
        // The first error stays, so that a later one caused by it does not hide the reason.
        if (!error_) {
            error_ = error;
            errorText_ = socket->errorString();
        }
        wake();
    });
    // The errors are recorded for the message; they are never ignored, so the handshake fails.
    connect(socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        for (const auto& error : errors) tlsErrors_ << error.errorString();
        wake();
    });
}

HTTPConnection::~HTTPConnection() {
    // The timer callback refers to this object, so it must be cancelled first. The socket is
    // disconnected before its deleter calls abort(), whose signals would otherwise run handlers on
    // a half-destroyed connection.
    timer_.cancel();
    if (socket_) socket_->disconnect(this);
}

void HTTPConnection::wake() {
    // Taking the handle out of the slot means that several signals in a row queue a single resume;
    // resuming twice would be undefined behaviour. With this object as context, Qt drops the
    // queued call if the connection is destroyed first.
    if (auto handle = std::exchange(waiting_, nullptr)) {
        QMetaObject::invokeMethod(this, [handle] { handle.resume(); }, Qt::QueuedConnection);
    } else {
        // Remembered so that the next wait returns at once instead of missing the signal.
        woken_ = true;
    }
}

HTTPConnection::Activity HTTPConnection::activity(runtime::Duration timeout) { return Activity(*this, timeout); }

void HTTPConnection::throwSocketError(bool connecting, bool responseStarted) const {
    auto kind = error_ ? kindOf(*error_, connecting) : HTTPTransportErrorKind::connectionClosed;
    std::string detail = errorText_.toStdString();
    // Certificate errors replace the socket's error, since they say why the handshake failed.
    if (!tlsErrors_.isEmpty()) {
        kind = HTTPTransportErrorKind::tlsFailed;
        detail = tlsErrors_.join(QStringLiteral("; ")).toStdString();
    }
    throw HTTPTransportError(kind, endpoint_.hostHeader() + (detail.empty() ? "" : ": " + detail), responseStarted);
}

QCoro::Task<std::unique_ptr<HTTPConnection>> HTTPConnection::open(Endpoint endpoint, QSslConfiguration tls,
                                                                   runtime::Clock& clock, HTTPTimeouts timeouts,
                                                                   runtime::Clock::TimePoint callDeadline) {
    // The constructor is private, which rules out make_unique.
    std::unique_ptr<HTTPConnection> connection(new HTTPConnection(std::move(endpoint), clock, timeouts));
    auto& c = *connection;
    c.socket_->setProxy(proxyFor(c.endpoint_));
    c.socket_->setSslConfiguration(tls);
    c.socket_->connectToHostEncrypted(QString::fromStdString(c.endpoint_.host), c.endpoint_.port);
    // The earlier limit wins: with 10,000 ms to connect and a call deadline 4,000 ms away, the
    // wait ends after 4,000 ms.
    const auto deadline = std::min(clock.now() + timeouts.connect, callDeadline);
    while (!c.socket_->isEncrypted()) {
        if (c.error_ || !c.tlsErrors_.isEmpty() || c.closed_) c.throwSocketError(true, false);
        const auto remaining = std::chrono::duration_cast<runtime::Duration>(deadline - clock.now());
        if (remaining <= runtime::Duration::zero() || !co_await c.activity(remaining)) {
            // The handshake may have finished just as the timer fired.
            if (c.socket_->isEncrypted()) break;
            throw HTTPTransportError(HTTPTransportErrorKind::timedOut, "connecting to " + c.endpoint_.hostHeader());
        }
    }
    c.lastUsed_ = clock.now();
    co_return connection;
}

QCoro::Task<HTTPResponse> HTTPConnection::exchange(HTTPRequest request, HTTPResponseLimits limits,
                                                   runtime::Clock::TimePoint callDeadline) {
    // Cleared first, so that any throw below leaves the connection unfit for reuse.
    reusable_ = false;
    // Built before the socket is touched: an invalid request throws with nothing sent.
    const std::string head = serializeRequestHead(request);
    if (closed_ || error_ || socket_->state() != QAbstractSocket::ConnectedState) {
        throw HTTPTransportError(HTTPTransportErrorKind::connectionClosed, endpoint_.hostHeader() + ": connection already closed");
    }
    socket_->write(head.data(), static_cast<qint64>(head.size()));
    // The body goes out a TLS record at a time with a small window of unsent bytes: handing the
    // socket megabytes at once makes it encrypt and buffer them all before the peer sees much,
    // which on a fresh connection takes about twice as long.
    constexpr qint64 kPiece = 16 * 1024;
    constexpr qint64 kWindow = 64 * 1024;
    qint64 sent = 0;
    const auto sendMore = [&] {
        // With a 500-byte head queued, three pieces make 49,652 unsent bytes and a fourth 66,036,
        // which stops the loop. The window can thus be passed by less than one piece.
        while (sent < request.body.size() && socket_->bytesToWrite() < kWindow) {
            const auto piece = std::min<qint64>(kPiece, request.body.size() - sent);
            socket_->write(request.body.constData() + sent, piece);
            sent += piece;
        }
    };

    const auto started = clock_.now();
    const auto deadline = std::min(started + timeouts_.total, callDeadline);
    HTTPResponseParser parser(limits);
    bool trailingBytes = false;
    bool timedOut = false;
    for (;;) {
        sendMore();
        if (socket_->bytesAvailable() > 0) {
            const QByteArray data = socket_->readAll();
            const auto consumed = parser.feed(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
            // Bytes after the end of the response belong to no request, and the next exchange
            // would read them as its answer.
            trailingBytes = trailingBytes || consumed < static_cast<std::size_t>(data.size());
            // Data that came in together with the time-out counts as activity.
            timedOut = false;
        }
        // Tested before errors and closing, so a whole answer stands even if the server hung up
        // right after it.
        if (parser.isComplete()) break;
        // The error signal can come before the disconnected one, so a remote close is recognised
        // by either.
        const bool peerGone = closed_ || socket_->state() == QAbstractSocket::UnconnectedState ||
                              error_ == QAbstractSocket::RemoteHostClosedError;
        if (error_ && !peerGone) throwSocketError(false, parser.hasStarted());
        if (peerGone) {
            // A body that ends with the connection is whole only if TLS ended properly: a bare
            // end of the TCP connection is what an attacker who cuts the answer short sends.
            if (!closeNotified_) {
                throw HTTPTransportError(HTTPTransportErrorKind::connectionClosed,
                                         endpoint_.hostHeader() + ": connection ended without TLS close_notify",
                                         parser.hasStarted());
            }
            parser.finish();  // completes a body that ends with the connection, or throws
            break;
        }
        if (timedOut) {
            throw HTTPTransportError(HTTPTransportErrorKind::timedOut, "waiting for " + endpoint_.hostHeader(), parser.hasStarted());
        }
        const auto remaining = std::chrono::duration_cast<runtime::Duration>(deadline - clock_.now());
        if (remaining <= runtime::Duration::zero()) {
            // A call deadline that passed before the exchange began would give a negative span, so
            // the message shows 0.
            throw HTTPTransportError(HTTPTransportErrorKind::timedOut,
                                     "no whole answer from " + endpoint_.hostHeader() + " within " +
                                         std::to_string(std::max<runtime::Duration::rep>(
                                             0, std::chrono::duration_cast<runtime::Duration>(deadline - started).count())) +
                                         " ms",
                                     parser.hasStarted());
        }
        // Each wake-up starts a new idle wait, but never past the deadline: with 30,000 ms idle
        // and 12,000 ms remaining it waits 12,000 ms.
        timedOut = !co_await activity(std::min(timeouts_.idle, remaining));
    }
    lastUsed_ = clock_.now();
    // A server may answer before it has the whole body. The connection is then dropped, because
    // the next request's head would be taken for the missing body bytes.
    reusable_ = sent == request.body.size() && parser.keepAlive() && !trailingBytes && !closed_ && !error_ && socket_->bytesToWrite() == 0 &&
                socket_->state() == QAbstractSocket::ConnectedState;
    co_return parser.takeResponse();
}

bool HTTPConnection::isReusable() const {
    // Checked again because the socket can change while idle. Unread bytes rule out reuse, as they
    // would be parsed as the start of the next response.
    return reusable_ && !closed_ && !error_ && socket_->state() == QAbstractSocket::ConnectedState &&
           socket_->bytesAvailable() == 0;
}

}  // namespace nuvlo::aws
