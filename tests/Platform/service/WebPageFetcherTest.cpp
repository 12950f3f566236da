// Fetching pages for link previews from the local service's test pages: the bounds on
// redirects, bytes and time, the refusal of other schemes, and the switch for private addresses.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Network/TrustedAuthorities.h"
#include "Platform/Network/WebPageFetcher.h"
#include "support/CompressedZeros.h"
#include "support/HostileTLSServer.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace nuvlo::platform {
namespace {

using namespace std::chrono_literals;
using Kind = WebPageFetchError::Kind;

QUrl testPage(const std::string& path) {
    return QUrl(QString::fromStdString(nuvlo::testing::serviceURL("web") + "/test-pages/" + path));
}

WebPageFetcher::Options localOptions() {
    WebPageFetcher::Options options;
    options.allowPrivateAddresses = true;  // the local service is on loopback
    return options;
}

// The kind of the error the fetch ended with, or nothing when it succeeded.
std::optional<Kind> failureOf(WebPageFetcher& fetcher, const QUrl& url, FetchedWebPage* page = nullptr) {
    try {
        FetchedWebPage fetched = nuvlo::testing::runTask(fetcher.fetch(url), 30s);
        if (page) *page = std::move(fetched);
        return std::nullopt;
    } catch (const WebPageFetchError& error) {
        return error.kind();
    }
}

class WebPageFetcherTest : public ::testing::Test {
protected:
    void SetUp() override { nuvlo::testing::resetService(); }
};

TEST_F(WebPageFetcherTest, readsPagesAndFollowsAFewRedirects) {
    WebPageFetcher fetcher(nullptr, verifiedTLSConfiguration(), localOptions());
    struct Case {
        std::string path;
        std::optional<Kind> failure;
        int status;
    };
    const Case cases[] = {
        {"og.html", std::nullopt, 200},
        {"plain.html", std::nullopt, 200},
        {"not-found.html", std::nullopt, 404},  // error pages are pages too
        {"redirect/1", std::nullopt, 200},
        {"redirect/3", std::nullopt, 200},
        {"redirect/4", Kind::tooManyRedirects, 0},
        {"redirect-to-file", Kind::unsupportedScheme, 0},
    };
    for (const auto& c : cases) {
        FetchedWebPage page;
        EXPECT_EQ(failureOf(fetcher, testPage(c.path), &page), c.failure) << c.path;
        if (c.failure) continue;
        EXPECT_EQ(page.status, c.status) << c.path;
        EXPECT_FALSE(page.truncated) << c.path;
        EXPECT_FALSE(page.body.isEmpty()) << c.path;
    }
    // The redirected fetch says where it ended.
    FetchedWebPage page;
    ASSERT_EQ(failureOf(fetcher, testPage("redirect/2"), &page), std::nullopt);
    EXPECT_EQ(page.url.path(), QStringLiteral("/test-pages/og.html"));
}

TEST_F(WebPageFetcherTest, readsNoMoreThanTheCap) {
    WebPageFetcher fetcher(nullptr, verifiedTLSConfiguration(), localOptions());
    FetchedWebPage page;
    ASSERT_EQ(failureOf(fetcher, testPage("huge.html"), &page), std::nullopt);
    EXPECT_TRUE(page.truncated);
    EXPECT_EQ(page.body.size(), 1024 * 1024);
    EXPECT_TRUE(page.body.startsWith("<!DOCTYPE html>"));
}

TEST_F(WebPageFetcherTest, aPageThatKeepsTricklingEndsAtTheTimeLimit) {
    auto options = localOptions();
    options.timeLimit = 1500ms;
    WebPageFetcher fetcher(nullptr, verifiedTLSConfiguration(), options);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(failureOf(fetcher, testPage("slow.html")), Kind::timedOut);
    EXPECT_LT(elapsed.elapsed(), 5000);
}

TEST_F(WebPageFetcherTest, privateAddressesOnlyWhenSwitchedOn) {
    WebPageFetcher fetcher(nullptr, verifiedTLSConfiguration(), WebPageFetcher::Options{});
    ASSERT_FALSE(fetcher.options().allowPrivateAddresses);
    EXPECT_EQ(failureOf(fetcher, testPage("og.html")), Kind::refusedAddress);
    // By name too: localhost resolves to loopback.
    QUrl byName = testPage("og.html");
    byName.setHost(QStringLiteral("localhost"));
    EXPECT_EQ(failureOf(fetcher, byName), Kind::refusedAddress);
    EXPECT_TRUE(nuvlo::testing::recordedRequests("web").isEmpty()) << "a refused page is never requested";

    fetcher.setAllowPrivateAddresses(true);
    EXPECT_EQ(failureOf(fetcher, testPage("og.html")), std::nullopt);
    EXPECT_EQ(nuvlo::testing::recordedRequests("web").size(), 1);
}

TEST_F(WebPageFetcherTest, onlyWebAddresses) {
    WebPageFetcher fetcher(nullptr, verifiedTLSConfiguration(), localOptions());
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/x", "data:text/html,<p>x</p>", "javascript:alert(1)", "relative/page"}) {
        EXPECT_EQ(failureOf(fetcher, QUrl(QString::fromLatin1(address))), Kind::unsupportedScheme) << address;
    }
}

// Pages that end before they are whole come back marked as cut, never as complete pages.
TEST(WebPageFetcherAgainstHostilePeers, aPageCutShortIsMarkedCut) {
    const QByteArray bomb = nuvlo::testing::compressedZeros(256 * 1024 * 1024, nuvlo::testing::CompressedFraming::gzip);
    const QByteArray html = "<!DOCTYPE html><html><head><title>t</title></head><body>";
    struct Case {
        const char* name;
        std::function<void(QSslSocket&)> answer;
    };
    const Case cases[] = {
        {"gzip bomb", [&](QSslSocket& s) {
             s.write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: gzip\r\nContent-Length: " +
                     QByteArray::number(bomb.size()) + "\r\n\r\n" + bomb);
         }},
        {"connection reset inside the body", [&](QSslSocket& s) {
             s.write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n" + html);
             s.flush();
             s.abort();
         }},
    };
    for (const auto& c : cases) {
        nuvlo::testing::HostileTLSServer server([&](QSslSocket& socket, const QByteArray&) { c.answer(socket); });
        WebPageFetcher fetcher(nullptr, verifiedTLSConfiguration(), localOptions());
        FetchedWebPage page;
        ASSERT_EQ(failureOf(fetcher, QUrl(QString::fromStdString(server.url("/page.html"))), &page), std::nullopt) << c.name;
        EXPECT_TRUE(page.truncated) << c.name << ": " << page.body.size() << " bytes taken for a whole page";
        EXPECT_LE(page.body.size(), fetcher.options().maxBytes) << c.name;
    }
}

// The host is looked up once, and the connection goes to the address that lookup gave (the one
// judged), not to whatever a second lookup by the network layer would answer.
TEST(WebPageFetcherAgainstHostilePeers, connectsToTheAddressItLookedUp) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QByteArray request;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&request, socket] {
            request += socket->readAll();
            if (!request.contains("\r\n\r\n")) return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 13\r\n\r\n<p>pinned</p>");
            socket->disconnectFromHost();
        });
    });
    auto options = localOptions();
    std::vector<QString> lookedUp;
    // A name no resolver knows: only the fetcher's own lookup answers it.
    options.lookup = [&lookedUp](const QString& host) {
        lookedUp.push_back(host);
        return QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)};
    };
    WebPageFetcher fetcher(nullptr, verifiedTLSConfiguration(), options);
    const QUrl url(QStringLiteral("http://preview-page.invalid:%1/page.html").arg(server.serverPort()));
    FetchedWebPage page;
    ASSERT_EQ(failureOf(fetcher, url, &page), std::nullopt);
    EXPECT_EQ(page.body, "<p>pinned</p>");
    EXPECT_EQ(page.url, url);
    EXPECT_EQ(lookedUp, std::vector<QString>{QStringLiteral("preview-page.invalid")});
    // The page's own host goes in the Host header. Header names are case-insensitive, and Qt
    // 6.7 and later write them in lower case ("host:").
    QList<QByteArray> hosts;
    for (const QByteArray& line : request.left(request.indexOf("\r\n\r\n")).split('\n').mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "host") hosts.push_back(line.mid(colon + 1).trimmed());
    }
    EXPECT_EQ(hosts, QList<QByteArray>{"preview-page.invalid:" + QByteArray::number(server.serverPort())}) << request.toStdString();

    // Over TLS the certificate is checked against the page's host, not the address: the local
    // service's certificate names localhost and not the invented name.
    QUrl secure = testPage("og.html");
    secure.setHost(QStringLiteral("localhost"));
    EXPECT_EQ(failureOf(fetcher, secure), std::nullopt);
    secure.setHost(QStringLiteral("preview-page.invalid"));
    EXPECT_EQ(failureOf(fetcher, secure), Kind::network);

    // With the rule on, the same lookup is what is judged.
    options.allowPrivateAddresses = false;
    WebPageFetcher strict(nullptr, verifiedTLSConfiguration(), options);
    EXPECT_EQ(failureOf(strict, url), Kind::refusedAddress);
}

}  // namespace
}  // namespace nuvlo::platform
