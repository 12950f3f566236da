#include "e2e/BrowserPlayer.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

#include "Platform/Network/TrustedAuthorities.h"
#include "support/RunTask.h"

namespace nuvlo::e2e {

namespace {

QNetworkRequest requestFor(const QUrl& url) {
    QNetworkRequest request(url);
    request.setSslConfiguration(nuvlo::platform::verifiedTLSConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

std::unique_ptr<QNetworkReply> finished(QNetworkReply* reply, const QUrl& url) {
    std::unique_ptr<QNetworkReply> owned(reply);
    if (!nuvlo::testing::waitUntil([&] { return owned->isFinished(); }, std::chrono::seconds(20))) {
        throw BrowserError("no answer from " + url.toString().toStdString());
    }
    return owned;
}

}  // namespace

QByteArray BrowserPlayer::fetch(const QUrl& url) {
    const auto reply = finished(network_.get(requestFor(url)), url);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) throw BrowserError(url.toString().toStdString() + " answered " + std::to_string(status));
    return reply->readAll();
}

QImage BrowserPlayer::fetchPicture(const QUrl& url) { return QImage::fromData(fetch(url)).convertToFormat(QImage::Format_RGB32); }

}  // namespace nuvlo::e2e
