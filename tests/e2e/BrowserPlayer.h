#pragma once

// What a user would look at over https (a post's image), fetched by the test, trusting the
// local service's test CA only. (The sign-in goes through a real browser: ChromiumBrowser.)

#include <QByteArray>
#include <QImage>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <stdexcept>

namespace nuvlo::e2e {

class BrowserError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BrowserPlayer {
public:
    struct Answer {
        int status = 0;
        QString contentType;
        QByteArray body;
    };
    // The answer to a GET, whatever its status (redirects are not followed); throws BrowserError
    // when none comes.
    Answer get(const QUrl& url);
    // The body of a GET; throws BrowserError unless the answer is 200.
    QByteArray fetch(const QUrl& url);
    // The picture such a GET answers, as 32-bit RGB; a null image when the body is no picture.
    QImage fetchPicture(const QUrl& url);

private:
    QNetworkAccessManager network_;
};

}  // namespace nuvlo::e2e
