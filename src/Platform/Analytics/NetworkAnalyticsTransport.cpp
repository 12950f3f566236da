/*
 * Carries analytics requests over Qt's network stack and turns the outcome into a single
 * AnalyticsResponse. send() refuses addresses that are not https, then makes sure that a TLS
 * configuration exists, if need be by waiting for the system's authorities and calling itself
 * again. The body is gathered piece by piece under a size limit until the finished handler passes
 * status, body or error text to done().
 */
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "Platform/Analytics/AnalyticsTransport.h"
#include "Platform/Network/TrustedAuthorities.h"

namespace nuvlo::platform {

NetworkAnalyticsTransport::NetworkAnalyticsTransport(QSslConfiguration tls)
    : tls_(std::move(tls)), network_(std::make_unique<QNetworkAccessManager>()) {}

NetworkAnalyticsTransport::NetworkAnalyticsTransport() : network_(std::make_unique<QNetworkAccessManager>()) {}

NetworkAnalyticsTransport::~NetworkAnalyticsTransport() = default;

void NetworkAnalyticsTransport::send(AnalyticsRequest request, std::function<void(AnalyticsResponse)> done) {
    if (request.url.scheme() != QLatin1String("https") || request.url.host().isEmpty()) {
        // Still answered later, as a network answer would be.
        QTimer::singleShot(0, network_.get(), [done = std::move(done)] {
            done(AnalyticsResponse{0, {}, "not an https address; nothing was sent"});
        });
        return;
    }
    if (!tls_) {
        // Continued on the main thread once the authorities are read; dropped with network_ when
        // the transport ends first.
        systemAuthoritiesRead().then(network_.get(), [this, request = std::move(request), done = std::move(done)]() mutable {
            // Several requests may have been waiting; the first to continue makes the
            // configuration and the others reuse it.
            if (!tls_) tls_ = verifiedTLSConfiguration();
            send(std::move(request), std::move(done));
        });
        return;
    }
    QNetworkRequest networkRequest(request.url);
    networkRequest.setSslConfiguration(*tls_);
    // Since the first address is https, this policy follows redirects to https only.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // In milliseconds: a request that transfers no bytes for 30 seconds is aborted, and finishes
    // with status 0 if no answer had begun.
    networkRequest.setTransferTimeout(30'000);
    networkRequest.setRawHeader("Authorization", QByteArray::fromStdString(request.authorization));
    QNetworkReply* reply = nullptr;
    if (request.method == AnalyticsRequest::Method::post) {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        reply = network_->post(networkRequest, request.body);
    } else {
        reply = network_->get(networkRequest);
    }
    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, tooLarge] {
        body->append(reply->readAll());
        // The flag has to be set before abort(), which makes the reply finish, so that the handler
        // below sees why it ended.
        if (static_cast<std::size_t>(body->size()) > kMaxResponseBytes) {
            *tooLarge = true;
            body->clear();
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, tooLarge, done = std::move(done)] {
        reply->deleteLater();
        AnalyticsResponse response;
        // Without an HTTP answer the attribute is an invalid QVariant, and toInt() gives 0, the
        // status that stands for no answer.
        response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (*tooLarge) {
            response.errorText = "the answer is larger than the client reads";
        } else if (reply->error() != QNetworkReply::NoError && response.status == 0) {
            response.errorText = reply->errorString().toStdString();
        } else {
            // Reached by HTTP failures too: a 503 sets error() but has a status, so it goes back
            // as an answer with its body.
            body->append(reply->readAll());
            response.body = std::move(*body);
        }
        done(std::move(response));
    });
}

}  // namespace nuvlo::platform
