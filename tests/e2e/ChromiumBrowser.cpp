/*
 * Runs Chromium as a child process and drives it by JSON messages over a WebSocket. `allowScheme`
 * only collects permissions; the first `submitSignIn` calls `launch`, which writes them to the
 * profile, starts the process, connects and attaches to a tab. From then on `call` sends numbered
 * requests and waits while `onMessage` files the answers in `answers_` and gathers page errors in
 * `errors_`. `evaluate` and `waitUntilPage` are layers over `call`, and failures surface as
 * BrowserError.
 */
#include "e2e/ChromiumBrowser.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSslKey>
#include <QSslSocket>

#include "Platform/Network/TrustedAuthorities.h"
#include "e2e/BrowserPlayer.h"
#include "support/RunTask.h"

namespace nuvlo::e2e {

using namespace std::chrono_literals;

namespace {

const QString kChromium = QStringLiteral("/usr/bin/chromium");

// The base64 SHA-256 of the public key of the certificate `host` shows, after checking it
// against the test CA: the one certificate Chromium is told to accept.
QString servedKeyHash(const QUrl& host) {
    QSslSocket socket;
    // The handshake verifies the certificate, so a server that fails the check throws here and its
    // key never reaches Chromium's command line.
    socket.setSslConfiguration(nuvlo::platform::verifiedTLSConfiguration());
    socket.connectToHostEncrypted(host.host(), quint16(host.port(443)));
    if (!socket.waitForEncrypted(10000)) {
        QStringList problems;
        for (const QSslError& error : socket.sslHandshakeErrors()) problems << error.errorString();
        throw BrowserError("no verified TLS connection to " + host.toString().toStdString() + ": " +
                           socket.errorString().toStdString() + " " + problems.join(QStringLiteral("; ")).toStdString());
    }
    // The hash covers the DER form of the public key, not the whole certificate, because that is
    // what Chromium's SPKI list compares.
    const QByteArray publicKey = socket.peerCertificate().publicKey().toDer();
    return QString::fromLatin1(QCryptographicHash::hash(publicKey, QCryptographicHash::Sha256).toBase64());
}

// A JavaScript string literal of `text`, whatever it holds.
QString scriptString(const QString& text) {
    // A JSON document needs an array or object at its top, so the text is wrapped in an array and
    // the brackets are cut off again: a"b becomes ["a\"b"] and then "a\"b", quotes included.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

ChromiumBrowser::ChromiumBrowser(QProcessEnvironment environment) : environment_(std::move(environment)) {
    QObject::connect(&devTools_, &QWebSocket::textMessageReceived, [this](const QString& text) { onMessage(text); });
}

// Asks Chromium to close before resorting to a kill. Waiting for the exit matters because the
// temporary profile is deleted with the members, after this body, and the process would still be
// writing there.
ChromiumBrowser::~ChromiumBrowser() {
    if (process_.state() == QProcess::NotRunning) return;
    if (devTools_.state() == QAbstractSocket::ConnectedState) {
        // ID 0 is free for this message: `call` increments its counter first and so starts at 1.
        // Nobody waits for the answer.
        devTools_.sendTextMessage(QStringLiteral(R"({"id":0,"method":"Browser.close"})"));
        devTools_.flush();
    }
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void ChromiumBrowser::allowScheme(const QUrl& origin, const QString& scheme) {
    const QString site = origin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    // `value` returns a copy, so the object is changed and put back below. Starting from the
    // stored one keeps schemes allowed earlier for the same site.
    QJsonObject schemes = allowedSchemes_.value(site).toObject();
    // Chromium keeps the choice under the scheme in lowercase, as it spells the URLs it opens.
    schemes.insert(scheme.toLower(), true);
    allowedSchemes_.insert(site, schemes);
}

// Runs once per object. The order is fixed: preferences must be on disk before the process starts,
// the endpoint is known only after it has started, and `call` works only once the socket is
// connected. `page` supplies the server whose key is accepted for the browser's whole life.
void ChromiumBrowser::launch(const QUrl& page) {
    if (!QFileInfo(kChromium).isExecutable()) {
        throw BrowserError(kChromium.toStdString() + " is missing (scripts/bootstrap installs the chromium package)");
    }
    if (!profile_.isValid()) throw BrowserError("no folder for the browser's profile");
    // The profile's preferences as a user's "Always allow" in the dialog leaves them.
    QDir(profile_.path()).mkpath(QStringLiteral("Default"));
    QFile preferences(profile_.filePath(QStringLiteral("Default/Preferences")));
    const QJsonObject handlers{{QStringLiteral("allowed_origin_protocol_pairs"), allowedSchemes_}};
    if (!preferences.open(QIODevice::WriteOnly) ||
        preferences.write(QJsonDocument(QJsonObject{{QStringLiteral("protocol_handler"), handlers}}).toJson()) < 0) {
        throw BrowserError("cannot write the browser's preferences");
    }
    // Closing flushes the file, so Chromium finds the complete preferences at startup.
    preferences.close();

    QProcessEnvironment environment = environment_;
    // Nothing of the machine's own user: the browser's certificate store and caches are in the
    // fresh profile too.
    environment.insert(QStringLiteral("HOME"), profile_.path());
    process_.setProcessEnvironment(environment);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(profile_.filePath(QStringLiteral("chromium.log")));
    // Port 0 lets Chromium pick a free port, so parallel runs do not collide. The SPKI list takes
    // effect only together with --user-data-dir. The browser begins on about:blank, leaving the
    // sign-in page to be loaded by submitSignIn when its messages can already be received.
    process_.start(kChromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                               QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
                               QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                               QStringLiteral("--disable-sync"), QStringLiteral("--user-data-dir=") + profile_.path(),
                               QStringLiteral("--remote-debugging-port=0"),
                               QStringLiteral("--ignore-certificate-errors-spki-list=") + servedKeyHash(page),
                               QStringLiteral("about:blank")});
    if (!process_.waitForStarted(10000)) throw BrowserError("Chromium did not start: " + process_.errorString().toStdString());

    // Chromium names the port it chose, and the path of its endpoint, in the profile.
    QStringList endpoint;
    // The file's first line is the port and its second the path, and both are needed. The wait
    // also ends when the process has exited, to report a crash without sitting out the 30 seconds;
    // the check that follows handles that case and the timeout alike.
    nuvlo::testing::waitUntil(
        [&] {
            QFile file(profile_.filePath(QStringLiteral("DevToolsActivePort")));
            if (file.open(QIODevice::ReadOnly)) endpoint = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
            return (endpoint.size() >= 2 && !endpoint[1].isEmpty()) || process_.state() == QProcess::NotRunning;
        },
        30s);
    if (endpoint.size() < 2 || endpoint[1].isEmpty()) {
        QFile log(profile_.filePath(QStringLiteral("chromium.log")));
        log.open(QIODevice::ReadOnly);
        throw BrowserError("Chromium opened no DevTools endpoint; its log:\n" + log.readAll().right(4000).toStdString());
    }
    devTools_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(endpoint[0].trimmed(), endpoint[1].trimmed())));
    if (!nuvlo::testing::waitUntil([&] { return devTools_.state() == QAbstractSocket::ConnectedState; }, 10s)) {
        throw BrowserError("no connection to Chromium's DevTools endpoint: " + devTools_.errorString().toStdString());
    }
    launched_ = true;

    // The tab Chromium opened, driven through a session of its own.
    const QJsonArray targets = call(QStringLiteral("Target.getTargets")).value(QStringLiteral("targetInfos")).toArray();
    QString tab;
    for (const QJsonValue& target : targets) {
        if (target[QStringLiteral("type")].toString() == QStringLiteral("page")) tab = target[QStringLiteral("targetId")].toString();
    }
    if (tab.isEmpty()) throw BrowserError("Chromium has no tab");
    // With `flatten`, the tab's messages share this one socket and are told apart by a top-level
    // `sessionId`, which `call` adds from here on.
    session_ = call(QStringLiteral("Target.attachToTarget"), {{QStringLiteral("targetId"), tab}, {QStringLiteral("flatten"), true}})
                   .value(QStringLiteral("sessionId"))
                   .toString();
    // DevTools sends a domain's events only after it is enabled; without Runtime and Log,
    // `onMessage` would have no errors to collect.
    for (const char* domain : {"Page.enable", "Runtime.enable", "Log.enable"}) call(QString::fromLatin1(domain));
}

void ChromiumBrowser::submitSignIn(const QUrl& page, const QString& email, const QString& password) {
    if (!launched_) launch(page);
    const QJsonObject navigation = call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), page.toString()}});
    // A failed navigation is still a successful protocol call, with the reason in `errorText`, so
    // `call` does not throw for it.
    if (const QString error = navigation.value(QStringLiteral("errorText")).toString(); !error.isEmpty()) {
        throw BrowserError("the sign-in page did not load: " + error.toStdString());
    }
    waitUntilPage(QStringLiteral("document.readyState === 'complete' && !!document.querySelector('form input[name=password]')"),
                  "the sign-in page shows no form");
    // Typed as a user types: the field has the focus, the text arrives as input.
    for (const auto& [field, text] : {std::pair{QStringLiteral("username"), email}, std::pair{QStringLiteral("password"), password}}) {
        evaluate(QStringLiteral("document.querySelector('form input[name=%1]').focus()").arg(field));
        call(QStringLiteral("Input.insertText"), {{QStringLiteral("text"), text}});
        // Reads the field back inside the page, comparing it with the text as a script literal.
        // Both values go into a single `arg` call, so a password that contains "%1" is not itself
        // substituted.
        const QJsonValue typed = evaluate(QStringLiteral("document.querySelector('form input[name=%1]').value === %2").arg(field, scriptString(text)));
        if (!typed.toBool()) throw BrowserError("the " + field.toStdString() + " field did not take the typed text");
    }
    // Returns once the click has been evaluated, without waiting for the page it leads to.
    evaluate(QStringLiteral("document.querySelector('form button[type=submit]').click()"));
}

QString ChromiumBrowser::consoleErrors() {
    // Lets reports that are under way arrive.
    nuvlo::testing::spin(300ms);
    return errors_.join(QLatin1Char('\n'));
}

void ChromiumBrowser::waitUntilPage(const QString& condition, const char* what) {
    // A page that is still being swapped in has no context to evaluate in yet: asked again.
    const auto holds = [&] {
        // Every BrowserError counts as "not yet", so a mistake in the condition's own script shows
        // up as the timeout below and not as a script error.
        try {
            return evaluate(condition).toBool();
        } catch (const BrowserError&) {
            return false;
        }
    };
    if (!nuvlo::testing::waitUntil(holds, 20s)) {
        throw BrowserError(std::string(what) + "; console:\n" + errors_.join(QLatin1Char('\n')).toStdString());
    }
}

// The value must be representable as JSON, since it is returned by value. An expression that
// yields undefined, such as a click, gives an undefined QJsonValue, which `toBool` reads as false.
QJsonValue ChromiumBrowser::evaluate(const QString& expression) {
    const QJsonObject answer = call(QStringLiteral("Runtime.evaluate"),
                                    {{QStringLiteral("expression"), expression}, {QStringLiteral("returnByValue"), true}});
    if (answer.contains(QStringLiteral("exceptionDetails"))) {
        throw BrowserError("the page's script failed: " + expression.toStdString() + ": " +
                           QJsonDocument(answer.value(QStringLiteral("exceptionDetails")).toObject()).toJson().toStdString());
    }
    return answer.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
}

// Sends one request and blocks until its answer arrives, for at most 20 seconds. The wait has to
// keep the event loop running, because the answer is stored by `onMessage` from the socket's
// signal. Returns the protocol's `result` object, which is empty for methods that report nothing.
QJsonObject ChromiumBrowser::call(const QString& method, const QJsonObject& params) {
    const int id = ++nextCall_;
    QJsonObject message{{QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
    if (!session_.isEmpty()) message.insert(QStringLiteral("sessionId"), session_);
    devTools_.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    // JSON object keys are strings, so call 7 is looked up as "7", the same spelling `onMessage`
    // stores it under.
    const QString key = QString::number(id);
    if (!nuvlo::testing::waitUntil([&] { return answers_.contains(key); }, 20s)) {
        throw BrowserError("Chromium did not answer " + method.toStdString());
    }
    // Taken out, not just read, so `answers_` does not grow with each call.
    const QJsonObject answer = answers_.take(key).toObject();
    if (answer.contains(QStringLiteral("error"))) {
        throw BrowserError("Chromium refused " + method.toStdString() + ": " +
                           answer.value(QStringLiteral("error"))[QStringLiteral("message")].toString().toStdString());
    }
    return answer.value(QStringLiteral("result")).toObject();
}

void ChromiumBrowser::onMessage(const QString& text) {
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    // Only answers carry an `id`; anything else is an event. Answers are stored whole, errors
    // included, and it is `call` that tells success from refusal.
    if (message.contains(QStringLiteral("id"))) {
        answers_.insert(QString::number(message.value(QStringLiteral("id")).toInt()), message);
        return;
    }
    const QString event = message.value(QStringLiteral("method")).toString();
    const QJsonObject params = message.value(QStringLiteral("params")).toObject();
    if (event == QStringLiteral("Log.entryAdded")) {
        const QJsonObject entry = params.value(QStringLiteral("entry")).toObject();
        if (entry.value(QStringLiteral("level")).toString() == QStringLiteral("error")) {
            errors_ << entry.value(QStringLiteral("text")).toString().trimmed();
        }
    } else if (event == QStringLiteral("Runtime.exceptionThrown")) {
        errors_ << params.value(QStringLiteral("exceptionDetails"))[QStringLiteral("text")].toString();
    }
}

}  // namespace nuvlo::e2e
