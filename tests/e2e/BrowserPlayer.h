#pragma once

// The user's browser, played by the test: it loads the service's sign-in page that the program
// asked the desktop to open, fills in the user's e-mail and password, submits the form and
// returns where the page redirects to (the program's own scheme, which the desktop hands to a
// second start of the program). It also fetches what a user would look at over https (a post's
// image), trusting the local service's test CA only.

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
    // The redirect's target after signing in on `page`; throws BrowserError when the page does
    // not load or does not redirect.
    QString signIn(const QUrl& page, const QString& email, const QString& password);
    // The body of a GET; throws BrowserError unless the answer is 200.
    QByteArray fetch(const QUrl& url);
    // The picture such a GET answers, as 32-bit RGB; a null image when the body is no picture.
    QImage fetchPicture(const QUrl& url);

private:
    QNetworkAccessManager network_;
};

}  // namespace nuvlo::e2e
