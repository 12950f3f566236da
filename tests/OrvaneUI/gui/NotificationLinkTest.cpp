#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>

#include "OrvaneUI/Desktop/NotificationLink.h"

namespace {

using namespace orvane::ui;

// Records what would have gone to the browser.
class BrowserStandIn : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST(NotificationLink, OnlyWebLinksToTheWebApplication) {
    struct Case {
        const char* link;
        const char* host;
        bool opens;
    };
    const Case cases[] = {
        {"https://app.example.test/posts/1", "app.example.test", true},
        {"http://APP.example.test/posts/1", "app.example.test", true},
        {"https://app.example.test:443/posts/1", "app.example.test", true},
        {"https://127.0.0.1:8443/posts/1", "127.0.0.1:8443", true},
        {"https://127.0.0.1:9000/posts/1", "127.0.0.1:8443", false},  // another port
        {"https://127.0.0.1/posts/1", "127.0.0.1:8443", false},
        {"https://evil.test/posts/1", "app.example.test", false},
        {"https://app.example.test.evil.test/", "app.example.test", false},
        {"https://app.example.test@evil.test/", "app.example.test", false},
        {"https://user:pw@app.example.test/", "app.example.test", false},
        {"file:///etc/passwd", "app.example.test", false},
        {"javascript:alert(1)", "app.example.test", false},
        {"x-scheme://app.example.test/", "app.example.test", false},
        {"not a link", "app.example.test", false},
        {"https://app.example.test/", "", false},  // no deployment host: nothing opens
    };
    BrowserStandIn browser;
    QDesktopServices::setUrlHandler("http", &browser, "open");
    QDesktopServices::setUrlHandler("https", &browser, "open");
    QDesktopServices::setUrlHandler("file", &browser, "open");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        browser.opened.clear();
        // Through the delegate a clicked notification reaches.
        NotificationLinkOpener opener(c.host);
        opener.didReceiveNotificationResponse({{"link", c.link}});
        EXPECT_EQ(browser.opened.size(), c.opens ? 1 : 0);
        EXPECT_EQ(openNotificationLink({{"link", c.link}}, c.host), c.opens);
    }
    EXPECT_FALSE(openNotificationLink({}, "app.example.test"));  // a failure notification carries no link
    EXPECT_FALSE(openNotificationLink({{"url", "https://app.example.test/"}}, "app.example.test"));
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("file");
}

}  // namespace

#include "NotificationLinkTest.moc"
