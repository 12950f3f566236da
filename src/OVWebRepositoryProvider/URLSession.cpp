#include "OVWebRepositoryProvider/URLSession.h"

#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QCoroFuture>
#include <QCoroNetworkReply>

#include "OVWebRepositoryProvider/APIError.h"
#include "NuvloRuntime/Redaction.h"
#include "OVWebRepositoryProvider/ResponseInflater.h"
#include "OVWebRepositoryProvider/TLSConfiguration.h"
#include "Platform/Network/HeaderField.h"
#include "Platform/Network/TrustedAuthorities.h"

namespace orvane::web {

namespace {

// Proxies as the desktop session configures them (proxy environment variables, or libproxy
// where Qt was built with it), asked anew for every request.
class SystemProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override { return systemProxyForQuery(query); }
};

// A reply outlived by its request (the caller gave up) is stopped, and nothing it still
// emits reaches the handlers of the request.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        if (reply == nullptr) return;
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        if (!reply->isFinished()) reply->abort();
        reply->deleteLater();
    }
};

QByteArray bytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

// Managers of the application's thread end while the application still exists: the network
// thread closes its TLS connections then, and those need the application object.
std::vector<QPointer<QNetworkAccessManager>>& applicationManagers() {
    static std::vector<QPointer<QNetworkAccessManager>> managers;
    return managers;
}

void deleteApplicationManagers() {
    for (auto& manager : applicationManagers()) delete manager.data();
    applicationManagers().clear();
}

}  // namespace

URLSession::URLSession(QSslConfiguration tls) : URLSession(std::function<QSslConfiguration()>{}) { tls_ = std::move(tls); }

URLSession::URLSession(std::function<QSslConfiguration()> makeTLS) : makeTLS_(std::move(makeTLS)) {
    manager_ = new QNetworkAccessManager;
    if (auto* app = QCoreApplication::instance(); app != nullptr && app->thread() == QThread::currentThread()) {
        if (applicationManagers().empty()) qAddPostRoutine(deleteApplicationManagers);
        std::erase_if(applicationManagers(), [](const auto& manager) { return manager.isNull(); });
        applicationManagers().emplace_back(manager_);
    }
    manager_->setProxyFactory(new SystemProxyFactory);
    manager_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

const QSslConfiguration& URLSession::tls() {
    if (!tls_) tls_ = makeTLS_();
    return *tls_;
}

URLSession::~URLSession() { delete manager_.data(); }

namespace {

// Qt turns an HTTP error status into an error of the reply; those answers are still answers.
// Any other error (connection, TLS, a body cut short, a broken compressed stream) means the
// answer did not arrive whole, even when its status line did.
bool onlyReportsTheStatus(QNetworkReply::NetworkError error, int status) {
    switch (error) {
        case QNetworkReply::NoError:
            return true;
        case QNetworkReply::ProtocolInvalidOperationError:  // 400 and 418
        case QNetworkReply::ContentAccessDenied:
        case QNetworkReply::ContentOperationNotPermittedError:
        case QNetworkReply::ContentNotFoundError:
        case QNetworkReply::AuthenticationRequiredError:
        case QNetworkReply::ContentConflictError:
        case QNetworkReply::ContentGoneError:
        case QNetworkReply::UnknownContentError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::InternalServerError:
        case QNetworkReply::OperationNotImplementedError:
        case QNetworkReply::ServiceUnavailableError:
        case QNetworkReply::UnknownServerError:
            return status >= 400;
        default:
            return false;
    }
}

RequestTransportError transportError(int code, const std::string& text) {
    return RequestTransportError(code, nuvlo::runtime::redactText(text));
}

// What the reply's handlers learn while the transfer runs. Shared with them: a handler may
// still be queued when the request's coroutine has gone.
struct Transfer {
    std::string body;
    std::unique_ptr<ResponseInflater> inflater;  // when the body has a content coding
    std::optional<RequestTransportError> failure;
};

// How much QNetworkAccessManager may hold unread: past it, it stops reading from the socket
// until the body is drained into Transfer, so the reply never holds a second copy of the body.
constexpr qint64 kReadBuffer = 256 * 1024;

// Answers that never carry a body, whatever their framing headers say.
bool statusHasBody(int status) { return status >= 200 && status != 204 && status != 304; }

}  // namespace

QCoro::Task<HTTPResponse> URLSession::send(URLRequest request) {
    if (!manager_) throw RequestTransportError(QNetworkReply::OperationCanceledError, "The network session has ended.");
    const QUrl url = QUrl::fromEncoded(bytes(request.url), QUrl::StrictMode);
    if (!url.isValid()) throw APIError::invalidURL();
    if (const auto problem = nuvlo::platform::requestMethodProblem(request.method)) throw InvalidHeaderError(*problem);
    for (const auto& [name, value] : request.headers) {
        if (const auto problem = nuvlo::platform::headerFieldProblem(name, value)) throw InvalidHeaderError(*problem);
    }

    // The first request of a session may come while the system's authorities are still being
    // read: it waits for them here, with the event loop running, rather than inside tls().
    if (!tls_) {
        const std::weak_ptr<bool> alive = alive_;
        co_await nuvlo::platform::systemAuthoritiesRead();
        if (alive.expired()) throw RequestTransportError(QNetworkReply::OperationCanceledError, "The network session has ended.");
    }
    QNetworkRequest networkRequest(url);
    networkRequest.setSslConfiguration(tls());
    networkRequest.setTransferTimeout(static_cast<int>(request.timeout.count()));
    bool asksForEncoding = false;
    for (const auto& [name, value] : request.headers) {
        networkRequest.setRawHeader(bytes(name), bytes(value));
        asksForEncoding = asksForEncoding || QByteArray::fromStdString(name).compare("Accept-Encoding", Qt::CaseInsensitive) == 0;
    }
    // Asked for here, the content coding is left to us: Qt's own decoding reports a broken
    // stream as a whole answer and expands a body before any limit is applied.
    if (!asksForEncoding) networkRequest.setRawHeader("Accept-Encoding", "gzip, deflate");

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        request.body ? manager_->sendCustomRequest(networkRequest, bytes(request.method), bytes(*request.body))
                     : manager_->sendCustomRequest(networkRequest, bytes(request.method)));
    QNetworkReply* const raw = reply.get();
    raw->setReadBufferSize(kReadBuffer);
    auto transfer = std::make_shared<Transfer>();
    const std::size_t limit = request.maxResponseBytes;
    const auto fail = [raw, transfer](RequestTransportError error) {
        if (transfer->failure) return;
        transfer->failure = std::move(error);
        // Not from inside the reply's own signal: aborting finishes the reply at once.
        QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const auto tooLarge = [limit] {
        return transportError(QNetworkReply::ProtocolFailure,
                              "The response body is larger than the " + std::to_string(limit) + " bytes allowed.");
    };
    const auto drain = [raw, transfer, limit, fail, tooLarge] {
        if (transfer->failure) return;
        const qint64 available = raw->bytesAvailable();
        if (available <= 0) return;
        if (transfer->inflater) {
            const QByteArray chunk = raw->read(available);
            switch (transfer->inflater->feed(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())),
                                             transfer->body, limit)) {
                case ResponseInflater::Result::ok: return;
                case ResponseInflater::Result::tooLarge: return fail(tooLarge());
                case ResponseInflater::Result::broken:
                    return fail(transportError(QNetworkReply::ProtocolFailure, "The compressed response body is broken."));
            }
            return;
        }
        if (transfer->body.size() + static_cast<std::size_t>(available) > limit) return fail(tooLarge());
        const std::size_t had = transfer->body.size();
        transfer->body.resize(had + static_cast<std::size_t>(available));
        const qint64 read = raw->read(transfer->body.data() + had, available);
        transfer->body.resize(had + static_cast<std::size_t>(std::max<qint64>(read, 0)));
    };
    QObject::connect(raw, &QNetworkReply::readyRead, raw, drain);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, transfer, limit, fail, tooLarge] {
        // A declared length beyond the limit is refused before any of the body is read.
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toULongLong() > limit) return fail(tooLarge());
        const QByteArray coding = raw->rawHeader("Content-Encoding").trimmed();
        if (coding.isEmpty() || coding.compare("identity", Qt::CaseInsensitive) == 0 || transfer->inflater) return;
        transfer->inflater = ResponseInflater::forEncoding(coding.toStdString());
        if (!transfer->inflater) {
            fail(transportError(QNetworkReply::ProtocolFailure,
                                "The response body has a content coding that was not asked for: " + coding.toStdString()));
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, raw, [fail, ms = request.deadline.count()] {
        fail(transportError(QNetworkReply::TimeoutError,
                            "The request did not finish within " + std::to_string(ms) + " ms."));
    });
    deadline.start(request.deadline);
    co_await raw;
    deadline.stop();
    drain();
    if (!transfer->failure && transfer->inflater && raw->error() == QNetworkReply::NoError && !transfer->inflater->finished()) {
        transfer->failure = transportError(QNetworkReply::ProtocolFailure, "The compressed response body ends too soon.");
    }
    if (transfer->failure) throw *transfer->failure;

    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = raw->error();
    if (!onlyReportsTheStatus(error, status.isValid() ? status.toInt() : 0)) {
        throw transportError(error, raw->errorString().toStdString());
    }
    if (!status.isValid()) throw APIError::unexpectedResponse();
    if (!transfer->body.empty() && !raw->hasRawHeader("Content-Length") &&
        !raw->rawHeader("Transfer-Encoding").toLower().contains("chunked")) {
        // The body ran to the end of the connection, and the network layer does not say
        // whether TLS ended it properly: an attacker who cuts the connection would be believed.
        throw transportError(QNetworkReply::ProtocolFailure,
                             "The response body is framed only by the connection closing, so it may be cut short.");
    }
    if (transfer->body.empty() && request.method != "HEAD" && statusHasBody(status.toInt()) &&
        raw->rawHeader("Transfer-Encoding").toLower().contains("chunked")) {
        // The network layer reads a chunk-size line it cannot parse (too long, not hexadecimal)
        // as the last chunk and reports the rest as a whole, empty answer. A server that means
        // an empty body says Content-Length: 0; zero chunked bytes are a broken body.
        throw transportError(QNetworkReply::ProtocolFailure, "The chunked response body is broken.");
    }
    HTTPResponse response;
    response.status = status.toInt();
    response.url = raw->url().toString(QUrl::FullyEncoded).toStdString();
    for (const auto& [name, value] : raw->rawHeaderPairs()) {
        auto& field = response.headers[name.toStdString()];
        field = field.empty() ? value.toStdString() : field + ", " + value.toStdString();
    }
    response.body = std::move(transfer->body);
    co_return response;
}

std::string describeResponse(const HTTPResponse& response) {
    std::string text = "HTTP " + std::to_string(response.status) + " " + nuvlo::runtime::redactURL(response.url) + " {";
    bool first = true;
    for (const auto& [name, value] : response.headers) {
        text += first ? " " : "; ";
        first = false;
        text += name + ": " + nuvlo::runtime::redactHeader(name, value);
    }
    return text + " }";
}

}  // namespace orvane::web
