#pragma once

// The user's browser in the end-to-end runs: Debian's Chromium, headless, with a profile of its
// own, driven over its DevTools protocol. It is a real browser engine, so the sign-in page's
// Content-Security-Policy, its redirect and the hand-over of the program's scheme to the
// desktop (xdg-open, looked up on the PATH of the environment it is started with) happen as on
// a user's machine.
//
// What a user would have done once before is set up in the fresh profile: the local service's
// certificate is accepted (by the hash of its public key, fetched from the service and checked
// against the test CA first, never a blanket ignore of certificate errors), and the sign-in
// page's site may open the program's scheme without asking ("Always allow").

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebSocket>

#include <chrono>
#include <memory>

namespace nuvlo::e2e {

class ChromiumBrowser {
public:
    // Chromium in `environment`, started when the first page is opened.
    explicit ChromiumBrowser(QProcessEnvironment environment);
    ~ChromiumBrowser();
    ChromiumBrowser(const ChromiumBrowser&) = delete;
    ChromiumBrowser& operator=(const ChromiumBrowser&) = delete;

    // Allows `origin` ("https://host:port") to hand links of `scheme` to the desktop. Before the
    // first page is opened.
    void allowScheme(const QUrl& origin, const QString& scheme);

    // Loads the sign-in page, types the e-mail and password into its form and presses its
    // button. Where the browser goes from there is for the caller to watch (the desktop's
    // opener); throws BrowserError when Chromium does not come up, or the page does not load or
    // has no such form.
    void submitSignIn(const QUrl& page, const QString& email, const QString& password);

    // What the page's console and the browser's security checks reported as errors so far, one
    // a line (a Content-Security-Policy violation among them).
    QString consoleErrors();

private:
    void launch(const QUrl& page);
    void waitUntilPage(const QString& condition, const char* what);
    QJsonObject call(const QString& method, const QJsonObject& params = {});
    QJsonValue evaluate(const QString& expression);
    void onMessage(const QString& text);

    QProcessEnvironment environment_;
    QTemporaryDir profile_;
    QProcess process_;
    QWebSocket devTools_;
    QString session_;
    int nextCall_ = 0;
    QJsonObject answers_;  // by call ID, until taken
    QStringList errors_;
    QJsonObject allowedSchemes_;
    bool launched_ = false;
};

}  // namespace nuvlo::e2e
