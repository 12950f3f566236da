// The web view on a real display, as the program shows it: the kit loads Qt WebEngine from its
// module when the view is first shown (this executable does not link it). Pages come from plain
// HTTP servers inside the test, one per origin, so that a redirect can leave the first origin.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QVBoxLayout>

#include <unistd.h>

#include <algorithm>
#include <map>

#include "OrvaneUI/LateViews/LateViewModule.h"
#include "OrvaneUI/LateViews/WebView.h"
#include "support/RunTask.h"

namespace orvane::ui {
namespace {

using nuvlo::testing::waitUntil;

// GET <path>: a page, a redirect, or 404; every path asked for is recorded.
class OriginServer : public QObject {
public:
    OriginServer() {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("the test server cannot listen");
    }

    QUrl url(const QString& path) const { return QUrl(QString("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path)); }
    void page(const QString& path, const QByteArray& html) { pages_[path] = html; }
    void redirect(const QString& path, const QUrl& to) { redirects_[path] = to; }
    int asked(const QString& path) const {
        return static_cast<int>(std::count(requested_.begin(), requested_.end(), path));
    }

private:
    void answer(QTcpSocket* socket) {
        buffers_[socket] += socket->readAll();
        const QByteArray& request = buffers_[socket];
        if (!request.contains("\r\n\r\n")) return;
        const QString path = QString::fromUtf8(request.split(' ').value(1));
        buffers_.erase(socket);
        requested_.push_back(path.section(u'?', 0, 0));
        QByteArray response;
        if (const auto to = redirects_.find(path); to != redirects_.end()) {
            response = "HTTP/1.1 302 Found\r\nLocation: " + to->second.toEncoded() +
                       "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else if (const auto found = pages_.find(path); found != pages_.end()) {
            response = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                       "Content-Length: " + QByteArray::number(found->second.size()) + "\r\nConnection: close\r\n\r\n" +
                       found->second;
        } else {
            response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
        socket->write(response);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QString, QByteArray> pages_;
    std::map<QString, QUrl> redirects_;
    std::map<QTcpSocket*, QByteArray> buffers_;
    std::vector<QString> requested_;
};

// The script reports itself by asking its page's server for /ran.
constexpr auto kScript = "new Image().src = '/ran?' + Date.now();";
constexpr auto kPage = "<!DOCTYPE html><html><body><p>Hello</p></body></html>";

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Chromium refuses to sandbox its renderers under root (the test machines run as root).
        if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        setLateViewModuleFolder(QStringLiteral(NUVLO_LATE_VIEW_MODULE_DIR));
        window = std::make_unique<QWidget>();
        window->resize(480, 320);
        new QVBoxLayout(window.get());
        for (OriginServer* server : {&home, &elsewhere}) server->page("/page.html", kPage);
    }

    WebView* show(WebView* view) {
        view->onMountedScript(kScript);
        QObject::connect(view, &WebView::loadFinished, view, [this](const QUrl& url, bool finished, bool ran) {
            loads.push_back({url, finished, ran});
        });
        window->layout()->addWidget(view);
        window->show();
        return view;
    }

    struct Load {
        QUrl url;
        bool finished;
        bool scriptRan;
    };
    OriginServer home;
    OriginServer elsewhere;
    std::unique_ptr<QWidget> window;
    std::vector<Load> loads;
};

TEST_F(WebViewTest, RunsItsScriptOnItsOriginOnly) {
    EXPECT_FALSE(webViewModule().isLoaded()) << "nothing loads Qt WebEngine before a web view is shown";
    auto* view = show(new WebView(home.url("/page.html")));
    ASSERT_TRUE(view->backend()) << (view->loadError() ? view->loadError()->what() : "");
    ASSERT_TRUE(waitUntil([&] { return home.asked("/ran") == 1; }, std::chrono::seconds(60)));
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_TRUE(loads[0].finished);
    EXPECT_TRUE(loads[0].scriptRan);

    // The same URL set again loads afresh and runs the script again.
    view->setUrl(home.url("/page.html"));
    ASSERT_TRUE(waitUntil([&] { return home.asked("/ran") == 2; }, std::chrono::seconds(60)));

    // A redirect to another origin: the page loads, the script does not run there.
    home.redirect("/away", elsewhere.url("/page.html"));
    view->setUrl(home.url("/away"));
    ASSERT_TRUE(waitUntil([&] { return loads.size() == 3; }, std::chrono::seconds(60)));
    EXPECT_EQ(loads[2].url, elsewhere.url("/page.html"));
    EXPECT_TRUE(loads[2].finished);
    EXPECT_FALSE(loads[2].scriptRan);
    nuvlo::testing::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(elsewhere.asked("/ran"), 0);
    EXPECT_EQ(home.asked("/ran"), 2);
}

TEST_F(WebViewTest, OnlyWebPagesAreLoaded) {
    auto* view = show(new WebView(QUrl("file:///etc/hostname")));
    ASSERT_TRUE(view->backend());
    view->setUrl(QUrl("data:text/html,<p>hi</p>"));
    nuvlo::testing::spin(std::chrono::milliseconds(500));
    EXPECT_TRUE(loads.empty()) << "file and data addresses are never loaded";

    // A redirect from a web page to a local file is not followed.
    home.redirect("/to-file", QUrl("file:///etc/hostname"));
    view->setUrl(home.url("/to-file"));
    nuvlo::testing::spin(std::chrono::seconds(2));
    for (const Load& load : loads) EXPECT_NE(load.url.scheme(), "file");
}

// A page's script may not open windows on its own; a click of the user's on a link that asks for
// a new window does reach the system browser, once.
TEST_F(WebViewTest, OnlyTheUsersClickOpensANewWindow) {
    const QByteArray popupPage =
        "<!DOCTYPE html><html><body style='margin:0'>"
        "<a id='link' href='/clicked' target='_blank' style='display:block;width:100vw;height:100vh'>open</a>"
        "<script>for (let i = 0; i < 20; ++i) window.open('/unprompted' + i);"
        "setInterval(() => window.open('/unprompted-later'), 50);"
        "new Image().src = '/scripted?' + Date.now();</script></body></html>";
    home.page("/popups.html", popupPage);
    auto* view = new WebView(home.url("/popups.html"));
    std::vector<QUrl> opened;
    view->setLinkOpener([&](const QUrl& url) { opened.push_back(url); });
    show(view);
    ASSERT_TRUE(view->backend()) << (view->loadError() ? view->loadError()->what() : "");
    ASSERT_TRUE(waitUntil([&] { return home.asked("/scripted") == 1; }, std::chrono::seconds(60)));
    nuvlo::testing::spin(std::chrono::seconds(1));
    EXPECT_TRUE(opened.empty()) << "a script opened " << opened.size() << " windows, the first " << opened.front().toString().toStdString();

    // A real click on the link, delivered to the widget that takes the page's input.
    QWidget* input = view->backend()->widget()->focusProxy();
    ASSERT_NE(input, nullptr);
    QTest::mouseClick(input, Qt::LeftButton, {}, input->rect().center());
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }, std::chrono::seconds(10)));
    nuvlo::testing::spin(std::chrono::milliseconds(300));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), home.url("/clicked"));
}

}  // namespace
}  // namespace orvane::ui
