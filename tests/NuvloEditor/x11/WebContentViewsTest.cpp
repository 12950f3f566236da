// Embeds and web bookmarks in a rendered post, on a real X display and against the local
// service's test pages: what each block ends up showing, what an embed's code is kept from
// doing, the cap on live web views, and pictures of both kinds of block.

#include <gtest/gtest.h>

#include <QApplication>
#include <QtMath>
#include <QDir>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWindow>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NuvloEditor/BlocksRenderer.h"
#include "NuvloEditor/LinkOpening.h"
#include "NuvloEditor/WebContent/EmbedBlockView.h"
#include "NuvloEditor/WebContent/EmbedWebViews.h"
#include "NuvloEditor/WebContent/ShimmerBox.h"
#include "NuvloEditor/WebContent/WebBookmarkBlockView.h"
#include "NuvloEditor/WebContent/WebEngineContentFactory.h"
#include "NuvloEditor/WebContentViewFactory.h"
#include "OrvaneUI/Style/Environment.h"
#include "OrvaneUI/Images/RemoteImageLoader.h"
#include "Platform/Network/TrustedAuthorities.h"
#include "Platform/Network/WebPageFetcher.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace nuvlo::editor {
namespace {

using namespace std::chrono_literals;
using core::NuvloBlock;
using nuvlo::testing::spin;
using nuvlo::testing::waitUntil;

// The web engine's own sandbox cannot start as root (CI runs as root); everywhere else it stays on.
const bool kSandboxChosen = [] {
    // The lambda runs while this file's globals are initialised, before main, so the variable is
    // in place before a test can start the web engine. The constant is true either way; it exists
    // so that its initialiser runs.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}();

// Base address without a trailing slash: callers append a path that begins with one. The same key
// "web" names the request log that tests read back.
std::string webHost() { return nuvlo::testing::serviceURL("web"); }

// Ids come from a counter that runs on across tests, so two embeds in one post differ: E-1, E-2
// and so on. Without a height the block has none stored, and its view falls back to a default.
NuvloBlock embed(std::string code, std::optional<std::int64_t> height = std::nullopt) {
    static int counter = 0;
    return NuvloBlock::EmbedBlock{.id = "E-" + std::to_string(++counter),
                                  .userDefinedValue = {.src = std::move(code), .height = height}};
}

// Counts apart from the embeds, under a W- prefix. Two bookmarks of one address still get
// different ids, which the test on repeated cards relies on.
NuvloBlock bookmark(const std::string& address) {
    static int counter = 0;
    NuvloBlock::WebBookmarkBlock block{.id = "W-" + std::to_string(++counter)};
    block.userDefinedValue.url = core::URL::parse(address);
    return block;
}

// Runs a script in the embed's host page, in its own world (where the page's scripts cannot
// reach) or in the page's world, and waits for its value.
QVariant evaluate(QWebEnginePage* page, const QString& script, quint32 world = QWebEngineScript::ApplicationWorld) {
    // The value arrives through a callback, so the event loop has to turn until it does. A script
    // that yields nothing still counts as answered, since the optional then holds an invalid
    // QVariant.
    std::optional<QVariant> result;
    page->runJavaScript(script, world, [&](const QVariant& value) { result = value; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 10s)) << script.toStdString();
    return result.value_or(QVariant());
}

// Null while the block has no live web view, because qobject_cast passes a null pointer through.
// The page belongs to the view, so the pointer is good only as long as the block keeps that view.
QWebEnginePage* pageOf(const EmbedBlockView* view) {
    auto* web = qobject_cast<QWebEngineView*>(view->webView());
    return web ? web->page() : nullptr;
}

// A picture of what the X server shows of a widget (web views draw outside Qt's own painting).
QImage screenPicture(QWidget* widget, const QString& name) {
    // Delivers pending layout and paint events first, so that the grab does not show an older
    // state.
    QApplication::processEvents();
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    // Window 0 stands for the whole screen, which is why the corner is given in global
    // coordinates. Whatever lies over the widget on the screen ends up in the picture too.
    QImage image = widget->screen()->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height()).toImage();
    // QImage::save does not create directories; without this it would just return false and leave
    // no picture.
    QDir().mkpath(NUVLO_SCREENSHOT_DIR);
    image.save(QString(NUVLO_SCREENSHOT_DIR) + "/" + name + ".png");
    return image;
}

// Holds one fetcher, image loader and web view factory per test, and the window that show() fills
// with blocks. Tests call show(), pick the block views out of the window with views(), then wait
// on their state. A further show() swaps the window but keeps the fetcher and factory, so whatever
// those remember carries over within a test.
class WebContentViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Some tests count the requests for a page that other tests load as well, so each one
        // begins with a reset service.
        nuvlo::testing::resetService();
        WebPageFetcher::Options options;
        options.allowPrivateAddresses = true;  // the test pages are on loopback
        // Short, so that the slow page fails quickly; the tests wait up to 15 s for a fetch to
        // finish, which leaves ample room for it.
        options.timeLimit = 2s;
        fetcher = std::make_unique<WebPageFetcher>(&network, platform::verifiedTLSConfiguration(), options);
        images = std::make_unique<orvane::ui::RemoteImageLoader>(
            &network, platform::verifiedTLSConfiguration(), orvane::ui::RemoteImageLoader::Options{.allowPrivateAddresses = true});
        // The 2 is the cap on live web views; the test on releasing views reads it back through
        // maxLive().
        factory = std::make_unique<WebEngineContentFactory>(fetcher.get(), 2, nullptr, QStringLiteral(NUVLO_EMBED_MODULE_DIR));
        // Addresses are collected here instead of reaching a browser. The lambda holds this
        // fixture, so TearDown has to take it out again.
        setLinkOpener([this](const QUrl& url) { opened.push_back(url); });
    }

    void TearDown() override {
        setLinkOpener({});
        // The window goes before the factory, because its environment holds a plain pointer to the
        // factory. The fetcher, which the factory was given, outlives both.
        window.reset();
        factory.reset();
    }

    // The blocks in a window of the given size, in a scroll area.
    BlocksRenderer* show(std::vector<NuvloBlock> blocks, QSize size = {640, 480}) {
        // Assigning the new window deletes the previous one with all its blocks, so view pointers
        // taken before a second show() must not be used after it.
        window = std::make_unique<QWidget>();
        window->setAutoFillBackground(true);
        window->setPalette(QPalette(QColor(246, 246, 246)));
        orvane::ui::setEnvironment<WebContentViewFactoryKey>(window.get(), factory.get());
        orvane::ui::setEnvironment<orvane::ui::RemoteImageLoaderKey>(window.get(), images.get());
        scroll = new QScrollArea(window.get());
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // Made inside the window, so that it finds the factory as it builds its block views.
        auto* renderer = new BlocksRenderer(std::move(blocks), 16, window.get());
        // The scroll area takes the renderer over from the window, so the returned pointer lives
        // as long as the window does.
        scroll->setWidget(renderer);
        // The window has no layout, so the scroll area has to be sized by hand to fill it.
        scroll->setGeometry(QRect(QPoint(0, 0), size));
        window->resize(size);
        window->show();
        // Clicks and screen grabs need a window that is really on the display. EXPECT is used
        // because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return renderer;
    }

    // Searches the whole tree below the window, not just direct children, and includes hidden
    // widgets. Tests index the result as if it followed the order of the blocks.
    template <class View>
    std::vector<View*> views() const {
        const auto found = window->findChildren<View*>();
        return {found.begin(), found.end()};
    }

    using WebPageFetcher = platform::WebPageFetcher;
    // Declared before the fetcher and image loader that hold its address, so it is destroyed after
    // them.
    QNetworkAccessManager network;
    std::unique_ptr<WebPageFetcher> fetcher;
    std::unique_ptr<orvane::ui::RemoteImageLoader> images;
    std::unique_ptr<WebEngineContentFactory> factory;
    std::unique_ptr<QWidget> window;
    // Owned by the window and replaced along with it on each show().
    QScrollArea* scroll = nullptr;
    // Oldest first. It is not emptied by show(), so a test that loops over cases clears it itself.
    std::vector<QUrl> opened;
};

TEST_F(WebContentViewsTest, aBookmarkShowsWhatItsPageSaysOrStaysEmpty) {
    struct Case {
        const char* path;
        bool allowPrivate;
        QString title;
        QString description;
        bool cover;
    };
    // Rows sit on both sides of a limit: redirect/3 still ends at the page's facts, redirect/4
    // leaves them empty. A failed fetch shows as empty facts, not as an error.
    const Case cases[] = {
        {"og.html", true, "Harbour & Lights", "Evening walks along the old harbour.", true},
        {"redirect/3", true, "Harbour & Lights", "Evening walks along the old harbour.", true},
        {"plain.html", true, "", "", false},
        {"redirect/4", true, "", "", false},        // one redirect too many
        {"slow.html", true, "", "", false},         // past the time limit
        {"huge.html", true, "Start of a huge page", "", false},  // read up to the cap
        {"og.html", false, "", "", false},          // loopback, with private addresses refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The switch is flipped on the fixture's single fetcher. The last row repeats the first
        // row's address with private addresses refused and expects nothing, so facts read in the
        // earlier row must not show through.
        fetcher->setAllowPrivateAddresses(c.allowPrivate);
        show({bookmark(webHost() + "/test-pages/" + c.path)});
        auto cards = views<WebBookmarkBlockView>();
        ASSERT_EQ(cards.size(), 1u);
        auto* card = cards.front();
        // Failed fetches count as finished too, otherwise the rows for the slow page and the
        // refused address would run into this timeout.
        ASSERT_TRUE(waitUntil([&] { return card->finishedFetches() > 0; }, 15s));
        EXPECT_EQ(card->facts().title, c.title);
        EXPECT_EQ(card->facts().description, c.description);
        if (c.cover) {
            // The cover is loaded after the facts name it, so it needs a wait of its own.
            ASSERT_TRUE(waitUntil([&] { return card->cover().has_value(); }, 10s));
            // The 200 x 100 cover is kept at the size it is shown at.
            const qreal scale = card->devicePixelRatioF();
            // The kept picture is measured in device pixels, rounded up, hence the ratio. Its
            // width is twice its height because the source is 200 by 100.
            EXPECT_EQ(card->cover()->height(), qCeil(WebBookmarkBlockView::kContentHeight * scale));
            EXPECT_EQ(card->cover()->width(), 2 * card->cover()->height());
        } else {
            // An absence cannot be waited for, so a stray cover gets a moment to turn up before
            // the check.
            spin(200ms);
            EXPECT_FALSE(card->cover().has_value());
        }
        // The shimmer holds the cover's place until there is one.
        auto shimmers = card->findChildren<ShimmerBox*>();
        // The shimmer is hidden, not deleted, when the cover arrives, so one is found in either
        // case.
        ASSERT_EQ(shimmers.size(), 1u);
        EXPECT_EQ(shimmers.front()->isVisible(), !c.cover);
        // The same height with and without facts, so a card that fills in late does not move the
        // blocks below it.
        EXPECT_EQ(card->height(), 92);
    }
}

// A card shown again, or another card of the same address, takes the facts read the first time:
// the page is neither fetched nor read again.
TEST_F(WebContentViewsTest, aBookmarkShownAgainIsNotFetchedAgain) {
    // Counts what the service received, so it also notices a fetch that no card reported.
    const auto pageRequests = [] {
        int count = 0;
        for (const auto& request : nuvlo::testing::recordedRequests("web")) {
            count += request.toObject().value("path").toString() == QStringLiteral("/test-pages/og.html") ? 1 : 0;
        }
        return count;
    };
    const std::string address = webHost() + "/test-pages/og.html";
    show({bookmark(address)});
    auto* first = views<WebBookmarkBlockView>().front();
    ASSERT_TRUE(waitUntil([&] { return first->finishedFetches() > 0; }, 15s));
    // Copied into a local, because the card goes away when the second show() replaces the window.
    const WebPageFacts facts = first->facts();
    EXPECT_EQ(facts.title, QStringLiteral("Harbour & Lights"));
    EXPECT_EQ(pageRequests(), 1);

    first->hide();
    first->show();
    // No event loop turn lies between show() and this check, so the second answer has to be
    // delivered synchronously.
    EXPECT_EQ(first->finishedFetches(), 2);  // at once, from memory
    EXPECT_EQ(first->facts(), facts);
    show({bookmark(address), bookmark(address)});
    for (auto* card : views<WebBookmarkBlockView>()) {
        // The count belongs to the card, so each new card starts over and stands at 1 although the
        // page was not requested again.
        EXPECT_EQ(card->finishedFetches(), 1);
        EXPECT_EQ(card->facts(), facts);
    }
    // Gives a request sent by mistake time to reach the service's log before the count is read.
    spin(300ms);
    EXPECT_EQ(pageRequests(), 1);
}

TEST_F(WebContentViewsTest, aBookmarkOpensItsPageInTheBrowserAndShowsNothingWithoutAnAddress) {
    NuvloBlock empty = NuvloBlock::WebBookmarkBlock{.id = "W-empty"};
    const std::string address = webHost() + "/test-pages/og.html";
    show({bookmark(address), empty});
    auto cards = views<WebBookmarkBlockView>();
    ASSERT_EQ(cards.size(), 2u);
    // The point lies well inside the 92 pixel high card. The opener is expected to have run by the
    // time the click returns, so there is no wait.
    QTest::mouseClick(cards[0], Qt::LeftButton, {}, QPoint(30, 30));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), QUrl(QString::fromStdString(address)));
    // A block without an address takes up no room in the post, and even after the pause below it
    // has not tried to fetch.
    EXPECT_EQ(cards[1]->height(), 0);
    spin(300ms);
    EXPECT_EQ(cards[1]->finishedFetches(), 0);
}

TEST_F(WebContentViewsTest, anEmbedShowsItsCodeInASandboxedFrame) {
    const std::string code = "<div id=\"box\" style=\"width:280px;height:120px;background:#2f6fdf;color:white;"
                             "font:bold 22px sans-serif;display:flex;align-items:center;justify-content:center\">"
                             "Embedded box</div>";
    show({embed(code, 160), embed("<p>no stored height</p>")});
    auto embeds = views<EmbedBlockView>();
    ASSERT_EQ(embeds.size(), 2u);
    EXPECT_EQ(embeds[0]->height(), 160);
    EXPECT_EQ(embeds[1]->height(), 100);
    // Checked before the wait, so that the end of loading below is a change and not a state the
    // view began in.
    for (auto* view : embeds) EXPECT_TRUE(view->isLoading());
    for (auto* view : embeds) {
        ASSERT_TRUE(waitUntil([&] { return !view->isLoading(); }, 20s));
        EXPECT_EQ(view->placeholder(), nullptr);
    }
    QWebEnginePage* page = pageOf(embeds[0]);
    ASSERT_NE(page, nullptr);
    // allow-same-origin is missing, so the frame gets an opaque origin and its scripts cannot
    // touch the host document; allow-top-navigation is missing, so they cannot replace it. The
    // comparison is on the exact text, so reordering the tokens fails as well.
    EXPECT_EQ(evaluate(page, "document.getElementById('embed').getAttribute('sandbox')").toString(),
              QStringLiteral("allow-scripts allow-popups allow-popups-to-escape-sandbox allow-presentation"));
    EXPECT_TRUE(evaluate(page, "document.getElementById('embed').srcdoc.includes('Embedded box')").toBool());
    // An off-the-record profile keeps cookies and cache in memory, so an embed leaves nothing on
    // disk.
    EXPECT_TRUE(page->profile()->isOffTheRecord());
    // The end of loading can come before the frame is on the screen, and the grab reads the
    // screen.
    spin(500ms);
    const QImage picture = screenPicture(window.get(), "embed");
    // The embed's blue box is drawn.
    int blue = 0;
    // Every second pixel is sampled in both directions: the 280 by 120 box gives about 140 x 60 =
    // 8400 points at a pixel ratio of 1, so 1000 leaves room for the text. Its colour #2f6fdf has
    // blue 223 and red 47, while the window's grey has red 246 and does not count.
    for (int y = 0; y < picture.height(); y += 2) {
        for (int x = 0; x < picture.width(); x += 2) {
            const QColor pixel = picture.pixelColor(x, y);
            if (pixel.blue() > 200 && pixel.red() < 80) ++blue;
        }
    }
    EXPECT_GT(blue, 1000);
}

TEST_F(WebContentViewsTest, anEmbedCannotReachItsHostPageOrLeaveIt) {
    // Served by the local service, so that a navigation that got through would appear in its
    // request log.
    const std::string elsewhere = webHost() + "/test-pages/og.html";
    // Each attempt has its own try, so that an exception from one does not keep the later ones
    // from running. The frame's own navigation comes last and 100 ms late, after the attempts on
    // the host page.
    const std::string code =
        "<iframe src=\"file:///etc/hostname\" id=\"local\"></iframe>"
        "<script>"
        "try { parent.document.title = 'taken'; } catch (e) {}"
        "try { parent.document.body.innerHTML = 'taken'; } catch (e) {}"
        "try { top.location = '" + elsewhere + "'; } catch (e) {}"
        "try { window.open('file:///etc/passwd'); } catch (e) {}"
        "setTimeout(() => { try { location.href = '" + elsewhere + "'; } catch (e) {} }, 100);"
        "</script>";
    show({embed(code, 120)});
    auto* view = views<EmbedBlockView>().front();
    ASSERT_TRUE(waitUntil([&] { return !view->isLoading(); }, 20s));
    QWebEnginePage* page = pageOf(view);
    ASSERT_NE(page, nullptr);
    const QUrl hostURL = page->url();
    // Long enough for the 100 ms timer to fire and for a navigation it starts to show up.
    spin(1500ms);
    EXPECT_EQ(page->url(), hostURL);
    // The expected title is empty, so any text here would have come from the embed.
    EXPECT_EQ(evaluate(page, "document.title", QWebEngineScript::MainWorld).toString(), QString());
    // Had the body been overwritten, the frame element would be gone.
    EXPECT_TRUE(evaluate(page, "document.getElementById('embed') !== null").toBool());
    EXPECT_TRUE(opened.empty()) << (opened.empty() ? "" : opened.front().toString().toStdString());
    // Covers the frame's own navigation too, which would leave the host page's address unchanged.
    for (const auto& request : nuvlo::testing::recordedRequests("web")) {
        EXPECT_NE(request.toObject().value("path").toString(), QStringLiteral("/test-pages/og.html"));
    }
}

TEST_F(WebContentViewsTest, linksThatAskForANewWindowGoToTheBrowserWebAddressesOnly) {
    struct Case {
        const char* href;
        const char* target;
        // No value means that the click must open nothing.
        std::optional<QUrl> opened;
    };
    const Case cases[] = {
        {"https://example.com/story", "_blank", QUrl("https://example.com/story")},
        {"file:///etc/passwd", "_blank", std::nullopt},
        {"javascript:alert(1)", "_blank", std::nullopt},
        {"https://example.com/story", "_self", std::nullopt},  // would take the embed away: goes nowhere
        {"https://example.com/story", "_top", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.href) + " " + c.target);
        opened.clear();
        const std::string code = std::string("<a href=\"") + c.href + "\" target=\"" + c.target +
                                 "\" style=\"display:block;width:400px;height:90px;background:#ddd\">Open</a>";
        show({embed(code, 100)});
        auto* view = views<EmbedBlockView>().front();
        ASSERT_TRUE(waitUntil([&] { return !view->isLoading(); }, 20s));
        QWebEnginePage* page = pageOf(view);
        const QUrl hostURL = page->url();
        // QWebEngineView takes input through an inner widget, its focus proxy; a click sent to the
        // view itself would not reach the page.
        QWidget* target = view->webView()->focusProxy() ? view->webView()->focusProxy() : view->webView();
        spin(300ms);
        // In a 640 pixel wide window the middle is at about 320, inside the 400 pixel wide link,
        // and 50 falls within its height of 90.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(view->width() / 2, 50));
        if (c.opened) {
            // The click is handled in the web engine's own process and the request for a window
            // comes back through the event loop, so it has to be waited for.
            ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }, 5s));
            EXPECT_EQ(opened.front(), *c.opened);
        } else {
            spin(800ms);
            EXPECT_TRUE(opened.empty());
        }
        EXPECT_EQ(page->url(), hostURL);
        EXPECT_TRUE(evaluate(page, "document.getElementById('embed').srcdoc.includes('Open</a>')").toBool());
    }
}

TEST_F(WebContentViewsTest, onlyAFewWebViewsLiveAndOffScreenOnesAreReleased) {
    std::vector<NuvloBlock> blocks;
    for (int i = 0; i < 5; ++i) blocks.push_back(embed("<p>embed " + std::to_string(i) + "</p>", 200));
    // Five blocks of 200 pixels in a window 260 high: the first fills 0 to 200 and the second
    // starts at 200, so just these two are in sight, as many as the cap allows.
    show(std::move(blocks), {500, 260});
    auto embeds = views<EmbedBlockView>();
    ASSERT_EQ(embeds.size(), 5u);
    EXPECT_EQ(factory->webViews().maxLive(), 2);
    ASSERT_TRUE(waitUntil([&] { return embeds[0]->webView() && embeds[1]->webView(); }, 10s));
    EXPECT_EQ(factory->webViews().liveCount(), 2);

    // Scrolled to the end: the views go to the blocks on screen, the cap holds.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // The content is at least 1000 pixels high, so the end of the scroll range is at 740 or beyond
    // and brings the last blocks into view. They can get web views only if the first ones give
    // theirs up.
    ASSERT_TRUE(waitUntil([&] { return embeds[4]->webView() != nullptr; }, 10s));
    spin(300ms);
    EXPECT_LE(factory->webViews().liveCount(), 2);
    EXPECT_EQ(embeds[0]->webView(), nullptr);
    EXPECT_TRUE(embeds[0]->isLoading()) << "a block without its view shows the placeholder";
    ASSERT_TRUE(waitUntil([&] { return !embeds[4]->isLoading(); }, 20s));

    // Hidden, every view goes.
    window->hide();
    // The release has to be done after one round of pending events; there is no longer wait.
    QApplication::processEvents();
    EXPECT_EQ(factory->webViews().liveCount(), 0);
}

TEST_F(WebContentViewsTest, pictureOfAPostWithAnEmbedAndABookmark) {
    const std::string code = "<div style=\"width:300px;height:110px;background:#f2a93b;color:#222;font:bold 20px sans-serif;"
                             "display:flex;align-items:center;justify-content:center;border-radius:10px\">An embedded card</div>";
    show({embed(code, 130), bookmark(webHost() + "/test-pages/og.html")}, {640, 300});
    auto* embedView = views<EmbedBlockView>().front();
    auto* card = views<WebBookmarkBlockView>().front();
    // Both blocks must be complete, or the pictures would show a placeholder or a shimmer. The
    // pictures are saved for people to look at and are not compared with anything.
    ASSERT_TRUE(waitUntil([&] { return !embedView->isLoading() && card->cover().has_value(); }, 20s));
    spin(500ms);
    screenPicture(window.get(), "embed-and-bookmark");
    screenPicture(card, "bookmark");
}

}  // namespace
}  // namespace nuvlo::editor
