#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <vector>

#include "PlatformGui/Browser/WebBrowser.h"

namespace {

// Stands in for the desktop's browser: QDesktopServices hands it what it would open.
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

TEST(WebBrowser, OnlyWebPagesReachTheBrowser) {
    BrowserStandIn browser;
    for (const char* scheme : {"https", "http", "file", "nuvlocapture", "javascript", "mailto"}) {
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &browser, "open");
    }
    const QUrl page(QStringLiteral("https://127.0.0.1:18441/app/authorization?third_party=NuvloCapture&state=ab12"));
    EXPECT_TRUE(nuvlo::platformgui::openInBrowser(page));
    EXPECT_TRUE(nuvlo::platformgui::openInBrowser(QUrl(QStringLiteral("http://example.test/"))));

    for (const char* refused : {"file:///etc/passwd", "nuvlocapture://callback?token=abc", "javascript:alert(1)",
                                "mailto:a@example.test", "https://", "not a url"}) {
        EXPECT_FALSE(nuvlo::platformgui::openInBrowser(QUrl(QString::fromLatin1(refused)))) << refused;
    }
    ASSERT_EQ(browser.opened.size(), 2u);
    EXPECT_EQ(browser.opened.front(), page);
    for (const char* scheme : {"https", "http", "file", "nuvlocapture", "javascript", "mailto"}) {
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
}

}  // namespace

#include "WebBrowserTest.moc"
