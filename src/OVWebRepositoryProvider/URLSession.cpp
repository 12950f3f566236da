#include "OVWebRepositoryProvider/URLSession.h"

#include <vector>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>
#include <QCoroNetworkReply>

#include "OVWebRepositoryProvider/APIError.h"
#include "NuvloRuntime/Redaction.h"
#include "OVWebRepositoryProvider/TLSConfiguration.h"

namespace orvane::web {

namespace {

// Proxies as the desktop session configures them (proxy environment variables, or libproxy
// where Qt was built with it), asked anew for every request.
class SystemProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override { return systemProxyForQuery(query); }
};

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        if (reply != nullptr) reply->deleteLater();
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

URLSession::URLSession(QSslConfiguration tls) : tls_(std::move(tls)) {
    manager_ = new QNetworkAccessManager;
    if (auto* app = QCoreApplication::instance(); app != nullptr && app->thread() == QThread::currentThread()) {
        if (applicationManagers().empty()) qAddPostRoutine(deleteApplicationManagers);
        std::erase_if(applicationManagers(), [](const auto& manager) { return manager.isNull(); });
        applicationManagers().emplace_back(manager_);
    }
    manager_->setProxyFactory(new SystemProxyFactory);
    manager_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

URLSession::~URLSession() { delete manager_.data(); }

QCoro::Task<HTTPResponse> URLSession::send(URLRequest request) {
    if (!manager_) throw RequestTransportError(QNetworkReply::OperationCanceledError, "The network session has ended.");
    const QUrl url = QUrl::fromEncoded(bytes(request.url), QUrl::StrictMode);
    if (!url.isValid()) throw APIError::invalidURL();

    QNetworkRequest networkRequest(url);
    networkRequest.setSslConfiguration(tls_);
    networkRequest.setTransferTimeout(static_cast<int>(request.timeout.count()));
    for (const auto& [name, value] : request.headers) networkRequest.setRawHeader(bytes(name), bytes(value));

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        request.body ? manager_->sendCustomRequest(networkRequest, bytes(request.method), bytes(*request.body))
                     : manager_->sendCustomRequest(networkRequest, bytes(request.method)));
    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (reply->error() != QNetworkReply::NoError) {
            throw RequestTransportError(reply->error(), reply->errorString().toStdString());
        }
        throw APIError::unexpectedResponse();
    }
    HTTPResponse response;
    response.status = status.toInt();
    response.url = reply->url().toString(QUrl::FullyEncoded).toStdString();
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
        auto& field = response.headers[name.toStdString()];
        field = field.empty() ? value.toStdString() : field + ", " + value.toStdString();
    }
    const QByteArray body = reply->readAll();
    response.body.assign(body.constData(), static_cast<std::size_t>(body.size()));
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
