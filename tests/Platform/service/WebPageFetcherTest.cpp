// Fetching pages for link previews from the local service's test pages: the bounds on
// redirects, bytes and time, the refusal of other schemes, and the switch for private addresses.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonObject>

#include <chrono>
#include <optional>
#include <string>

#include "Platform/Network/TrustedAuthorities.h"
#include "Platform/Network/WebPageFetcher.h"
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

}  // namespace
}  // namespace nuvlo::platform
