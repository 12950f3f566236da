/*
 * Fetches a URL with a blocking GET for the end-to-end tests. Each request carries the verified
 * TLS configuration, and `finished` waits for the reply; `fetch` builds on `get` by insisting on
 * status 200, and `fetchPicture` decodes what `fetch` returns.
 */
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
    // Qt 6 follows redirects by default; with the manual policy a 302 comes back as the answer
    // itself, and `fetch` then refuses it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

std::unique_ptr<QNetworkReply> finished(QNetworkReply* reply, const QUrl& url) {
    // Owned before the wait begins, so the reply is also freed when the timeout throws.
    std::unique_ptr<QNetworkReply> owned(reply);
    if (!nuvlo::testing::waitUntil([&] { return owned->isFinished(); }, std::chrono::seconds(20))) {
        throw BrowserError("no answer from " + url.toString().toStdString());
    }
    return owned;
}

}  // namespace

BrowserPlayer::Answer BrowserPlayer::get(const QUrl& url) {
    const auto reply = finished(network_.get(requestFor(url)), url);
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            reply->header(QNetworkRequest::ContentTypeHeader).toString(), reply->readAll()};
}

QByteArray BrowserPlayer::fetch(const QUrl& url) {
    Answer answer = get(url);
    if (answer.status != 200) throw BrowserError(url.toString().toStdString() + " answered " + std::to_string(answer.status));
    return std::move(answer.body);
}

QImage BrowserPlayer::fetchPicture(const QUrl& url) { return QImage::fromData(fetch(url)).convertToFormat(QImage::Format_RGB32); }

}  // namespace nuvlo::e2e
