// The whole browser sign-in against the local service: the sign-in page, its form, the redirect
// to the application's scheme, and a second start of the program that hands the callback URL to
// this process (which plays the running instance) over the single-instance socket.

#include <gtest/gtest.h>

#include <QCoroNetworkReply>
#include <QCoroProcess>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NuvloAuth/NuvloAuthHelper.h"
#include "NuvloAuth/WebAuthenticationSession.h"
#include "NuvloAuth/WebAuthenticationSessionError.h"
#include "NuvloDeployment.h"
#include "Platform/LocalSocket/SingleInstance.h"
#include "Platform/Network/TrustedAuthorities.h"
#include "NuvloRuntime/ManualClock.h"
#include "support/RunTask.h"
#include "support/LocalService.h"

namespace {

using namespace nuvlo::auth;
using namespace std::chrono_literals;
using nuvlo::testing::runTask;
using nuvlo::testing::control;
using nuvlo::testing::spin;
using nuvlo::testing::waitUntil;

struct Account {
    std::string email;
    std::string password;
    std::string userID;
};

const Account kAlice{"alice@nuvlo.test", "alice-local-password", "u-alice"};
const Account kBob{"bob@nuvlo.test", "bob-local-password", "u-bob"};

QNetworkRequest verifiedRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setSslConfiguration(nuvlo::platform::verifiedTLSConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// Plays the user's browser: loads the sign-in page, submits its form, follows the redirect to
// the application's scheme by starting the program with the URL (what the desktop does for a
// scheme URL), and remembers each step.
class ServiceBrowser {
public:
    explicit ServiceBrowser(QString instanceDirectory) : instanceDirectory_(std::move(instanceDirectory)) {}

    bool open(const QUrl& url) {
        opened.push_back(url);
        visits_.push_back(visit(url));
        return true;
    }

    // Signs in on the page of `url` and returns the URL the service redirects to (empty on failure).
    QCoro::Task<std::string> submit(QUrl page, Account account, std::optional<std::string> forgedState = {}) {
        QNetworkReply* pageReply = network_.get(verifiedRequest(page));
        co_await qCoro(pageReply).waitForFinished();
        pageReply->deleteLater();
        const QString html = QString::fromUtf8(pageReply->readAll());
        if (pageReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) co_return std::string();
        pages.push_back(html.toStdString());

        QUrlQuery form;
        for (const QString& name : {QStringLiteral("third_party"), QStringLiteral("state")}) {
            const QRegularExpression field(QStringLiteral(R"re(name="%1" value="([^"]*)")re").arg(name));
            const auto match = field.match(html);
            if (match.hasMatch()) form.addQueryItem(name, match.captured(1));
        }
        if (forgedState) {
            form.removeAllQueryItems(QStringLiteral("state"));
            form.addQueryItem(QStringLiteral("state"), QString::fromStdString(*forgedState));
        }
        form.addQueryItem(QStringLiteral("username"), QString::fromStdString(account.email));
        form.addQueryItem(QStringLiteral("password"), QString::fromStdString(account.password));
        QUrl action = page;
        action.setQuery(QString());
        QNetworkRequest post = verifiedRequest(action);
        post.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        QNetworkReply* postReply = network_.post(post, form.toString(QUrl::FullyEncoded).toUtf8());
        co_await qCoro(postReply).waitForFinished();
        postReply->deleteLater();
        if (postReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 302) co_return std::string();
        co_return postReply->rawHeader("Location").toStdString();
    }

    // A second start of the program with the URL; its exit status.
    QCoro::Task<int> startProgram(std::string url) {
        QProcess program;
        program.start(QStringLiteral(NUVLO_INSTANCE_STUB),
                      {QStringLiteral("--dir"), instanceDirectory_, QStringLiteral("--"), QString::fromStdString(url)});
        auto coProgram = qCoro(program);
        const bool finished = co_await coProgram.waitForFinished(20s);
        const int status = finished && program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        exitStatuses.push_back(status);
        co_return status;
    }

    Account account = kAlice;
    std::optional<std::string> forgedState;
    bool holdCallbacks = false;  // get the callback URL but do not open it yet

    std::vector<QUrl> opened;
    std::vector<std::string> pages;
    std::vector<std::string> callbacks;
    std::vector<int> exitStatuses;

private:
    QCoro::Task<void> visit(QUrl page) {
        const std::string callback = co_await submit(page, account, forgedState);
        callbacks.push_back(callback);
        if (callback.empty() || holdCallbacks) co_return;
        co_await startProgram(callback);
    }

    QString instanceDirectory_;
    QNetworkAccessManager network_;
    std::vector<QCoro::Task<void>> visits_;
};

// The user record the API gives for a bearer token, or the HTTP status when it gives none. The
// request carries what the API asks of every request: the API version and a trace ID, and the
// request time and API version in the query.
std::string userForToken(const std::string& token, const std::string& userID) {
    QNetworkAccessManager network;
    const std::string query = "?version=" + std::to_string(QDateTime::currentMSecsSinceEpoch()) + "&apiVersion=2";
    QNetworkRequest request = verifiedRequest(QUrl(QString::fromStdString(
        "https://" + std::string(nuvlo::deployment::aiApiHost) + "/auth/user/" + userID + query)));
    request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(token));
    request.setRawHeader("nuvlo-api-version", "2");
    request.setRawHeader("nuvlo-trace-id", QUuid::createUuid().toByteArray(QUuid::Id128).toUpper());
    QNetworkReply* reply = network.get(request);
    waitUntil([reply] { return reply->isFinished(); });
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status == 200 ? reply->readAll().toStdString() : "HTTP " + std::to_string(status);
}

class BrowserSignInService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(control("reset").toObject().value(QStringLiteral("ok")).toBool()) << "the local service does not answer";
        ASSERT_TRUE(temporary.isValid());
        instance = nuvlo::platform::SingleInstance::claim({.directory = instanceDirectory}, {});
        ASSERT_NE(instance, nullptr);
        // What the application does with the arguments of a later start.
        instance->server().setHandler([this](nuvlo::platform::InstanceMessage message) {
            for (const auto& argument : message.arguments) handedOver.push_back(session.handleCallback(argument));
        });
    }

    QCoro::Task<std::string> signIn() { return helper.loginViaBrowser("NuvloCapture"); }

    // Hands a URL to the running instance as a later start of the program would.
    bool handOver(const std::string& url) {
        const std::size_t before = handedOver.size();
        EXPECT_EQ(runTask(browser.startProgram(url)), 0) << "the second start did not exit with 0";
        EXPECT_TRUE(waitUntil([&] { return handedOver.size() > before; }));
        return handedOver.size() > before && handedOver.back();
    }

    QTemporaryDir temporary;
    QString instanceDirectory = temporary.path() + QStringLiteral("/instance");
    std::unique_ptr<nuvlo::platform::SingleInstance> instance;
    ServiceBrowser browser{instanceDirectory};
    nuvlo::runtime::ManualClock clock;
    WebAuthenticationSession session{[this](const QUrl& url, const std::function<void()>&) { return browser.open(url); }, clock};
    NuvloAuthHelper helper{session};
    std::vector<bool> handedOver;  // per forwarded URL: whether the sign-in took it
};

TEST_F(BrowserSignInService, ReturnsTheTokenOfTheUserWhoSignedInOnThePage) {
    for (const Account& account : {kAlice, kBob}) {
        browser.account = account;
        const std::string token = runTask(signIn());

        const auto claims = NuvloAuthHelper::decodeToken(token);
        ASSERT_TRUE(claims.has_value()) << account.email;
        EXPECT_EQ(claims->sub, account.userID);
        EXPECT_EQ(claims->scope, "user");
        EXPECT_GT(claims->exp, claims->iat);
        // The service takes it as that user's bearer token.
        EXPECT_NE(userForToken(token, account.userID).find(account.email), std::string::npos) << account.email;
    }
    // The callback can reach this instance before the second start has exited.
    EXPECT_TRUE(waitUntil([&] { return browser.exitStatuses.size() == 2; }));
    EXPECT_EQ(browser.exitStatuses, (std::vector<int>{0, 0}));
    EXPECT_EQ(handedOver, (std::vector<bool>{true, true}));

    // The page carried the state of the sign-in, and the callback echoed it.
    const std::string state = QUrlQuery(browser.opened.back()).queryItemValue(QStringLiteral("state")).toStdString();
    EXPECT_NE(browser.pages.back().find("value=\"" + state + "\""), std::string::npos);
    EXPECT_NE(browser.callbacks.back().find("state=" + state), std::string::npos);
    EXPECT_EQ(browser.callbacks.back().rfind("NuvloCapture://callback?token=", 0), 0u) << browser.callbacks.back();
}

TEST_F(BrowserSignInService, UnsolicitedAndReplayedCallbacksSignNobodyIn) {
    // A page opens a genuine callback while no sign-in is under way.
    const std::string unsolicited =
        runTask(browser.submit(QUrl(QString::fromStdString(NuvloAuthHelper::authorizationAddress("NuvloCapture") +
                                                             "&state=0123456789abcdef0123456789abcdef")),
                                 kBob));
    ASSERT_FALSE(unsolicited.empty());
    EXPECT_FALSE(handOver(unsolicited));
    EXPECT_FALSE(session.isPending());
    EXPECT_FALSE(helper.running.get());

    const std::string token = runTask(signIn());
    EXPECT_EQ(NuvloAuthHelper::decodeToken(token)->sub, "u-alice");
    // The same callback once more.
    EXPECT_FALSE(handOver(browser.callbacks.back()));
}

TEST_F(BrowserSignInService, ACallbackWithAnotherStateIsRefusedAndTheSignInGoesOn) {
    browser.forgedState = "ffffffffffffffffffffffffffffffff";
    auto pending = signIn();
    ASSERT_TRUE(waitUntil([&] { return handedOver.size() == 1; }));
    EXPECT_FALSE(handedOver.front());
    EXPECT_TRUE(session.isPending());

    // The user's own attempt then completes it.
    browser.forgedState.reset();
    const std::string callback = runTask(browser.submit(browser.opened.back(), kAlice));
    EXPECT_TRUE(handOver(callback));
    EXPECT_EQ(NuvloAuthHelper::decodeToken(runTask(std::move(pending)))->sub, "u-alice");
}

TEST_F(BrowserSignInService, ACallbackWithoutStateIsRefusedAndTheSignInGoesOn) {
    // A genuine token of another account, without the state: what any page could send.
    control("signin", QJsonObject{{"echoState", false}});
    browser.account = kBob;
    auto pending = signIn();
    ASSERT_TRUE(waitUntil([&] { return handedOver.size() == 1; }));
    EXPECT_EQ(browser.callbacks.back().find("state="), std::string::npos) << browser.callbacks.back();
    EXPECT_FALSE(handedOver.front());
    EXPECT_TRUE(session.isPending());

    control("signin", QJsonObject{{"echoState", true}});
    const std::string callback = runTask(browser.submit(browser.opened.back(), kAlice));
    EXPECT_TRUE(handOver(callback));
    EXPECT_EQ(NuvloAuthHelper::decodeToken(runTask(std::move(pending)))->sub, "u-alice");
}

TEST_F(BrowserSignInService, ACallbackAfterTheTimeLimitIsRefused) {
    browser.holdCallbacks = true;
    auto pending = signIn();
    ASSERT_TRUE(waitUntil([&] { return !browser.callbacks.empty(); }));
    ASSERT_FALSE(browser.callbacks.front().empty());

    clock.advance(std::chrono::minutes(10));
    try {
        runTask(std::move(pending));
        ADD_FAILURE() << "signed in after the time limit";
    } catch (const WebAuthenticationSessionError& error) {
        EXPECT_EQ(error.kind(), WebAuthenticationSessionError::Kind::timedOut);
    }
    EXPECT_FALSE(handOver(browser.callbacks.front()));
}

}  // namespace
