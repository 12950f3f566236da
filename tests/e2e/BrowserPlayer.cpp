#include "e2e/BrowserPlayer.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrlQuery>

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

QString BrowserPlayer::signIn(const QUrl& page, const QString& email, const QString& password) {
    const auto pageReply = finished(network_.get(requestFor(page)), page);
    const int pageStatus = pageReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (pageStatus != 200) throw BrowserError("the sign-in page answered " + std::to_string(pageStatus));
    const QString html = QString::fromUtf8(pageReply->readAll());
    QUrlQuery form;
    for (const QString& name : {QStringLiteral("third_party"), QStringLiteral("state")}) {
        const auto match = QRegularExpression(QStringLiteral(R"re(name="%1" value="([^"]*)")re").arg(name)).match(html);
        if (match.hasMatch()) form.addQueryItem(name, match.captured(1));
    }
    form.addQueryItem(QStringLiteral("username"), email);
    form.addQueryItem(QStringLiteral("password"), password);
    QUrl action = page;
    action.setQuery(QString());
    QNetworkRequest post = requestFor(action);
    post.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    const auto postReply = finished(network_.post(post, form.toString(QUrl::FullyEncoded).toUtf8()), action);
    const QString location = QString::fromUtf8(postReply->rawHeader("Location"));
    if (location.isEmpty()) throw BrowserError("the sign-in form did not redirect");
    return location;
}

QByteArray BrowserPlayer::fetch(const QUrl& url) {
    const auto reply = finished(network_.get(requestFor(url)), url);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) throw BrowserError(url.toString().toStdString() + " answered " + std::to_string(status));
    return reply->readAll();
}

QImage BrowserPlayer::fetchPicture(const QUrl& url) { return QImage::fromData(fetch(url)).convertToFormat(QImage::Format_RGB32); }

}  // namespace nuvlo::e2e
