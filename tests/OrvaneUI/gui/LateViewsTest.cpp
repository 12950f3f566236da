/*
 * Checks views whose backends come from modules loaded on first show, and the tips pager that
 * builds on them. The fixture names the module folder, and adding a view to the window is what
 * triggers its load. The pager tests then move between pages and check the counter, the chevrons
 * and which videos play or have a player. Video delays and animations run on the fixture's manual
 * clock, so time passes for them only through advance().
 */
#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>

#include "OrvaneUI/LateViews/GPUView.h"
#include "OrvaneUI/LateViews/LateViewModule.h"
#include "OrvaneUI/LateViews/VideoView.h"
#include "OrvaneUI/Lists/HPageView.h"
#include "OrvaneUI/Lists/TipsPageView.h"
#include "OrvaneUI/gui/KitTestSupport.h"

namespace orvane::ui {
namespace {

using namespace testing;
using namespace std::chrono_literals;

class LateViewsTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // Needed before any view is shown, because showing one is what looks for its module.
        setLateViewModuleFolder(QStringLiteral(NUVLO_LATE_VIEW_MODULE_DIR));
    }
};

// The modules are reached through free functions, so their loaded state belongs to the process and
// not to the fixture. The first checks hold only if nothing shown earlier in the same process has
// loaded either module, so this test has to stay ahead of the others that show these views.
TEST_F(LateViewsTest, ModulesLoadWhenTheirFirstViewIsShown) {
    auto* gpu = new GPUView;
    auto* video = new VideoView(QUrl("https://media.example/clip.mp4"));
    EXPECT_FALSE(gpuViewModule().isLoaded()) << "made, not shown: nothing loaded";
    EXPECT_FALSE(videoModule().isLoaded());
    EXPECT_FALSE(gpu->backend());

    add(gpu);
    EXPECT_TRUE(gpuViewModule().isLoaded());
    // Stops the test on failure, because the lines below dereference the backend. The load error,
    // if there is one, becomes the message.
    ASSERT_TRUE(gpu->backend()) << (gpu->loadError() ? gpu->loadError()->what() : "");
    EXPECT_EQ(gpu->inner(), gpu->backend()->widget());
    // This display has no GL: the view is shown and stays empty.
    EXPECT_FALSE(gpu->backend()->hasContext());
    EXPECT_EQ(gpu->backend()->framesDrawn(), 0);
    // Showing one kind of view must leave the other kind's module alone.
    EXPECT_FALSE(videoModule().isLoaded());

    video->play();  // remembered until the player exists
    add(video);
    ASSERT_TRUE(video->backend()) << (video->loadError() ? video->loadError()->what() : "");
    EXPECT_TRUE(video->backend()->isMuted());
    EXPECT_TRUE(video->backend()->loops());
    EXPECT_TRUE(video->wantsToPlay());
    video->rewindAndPause();
    EXPECT_FALSE(video->backend()->isPlaying());
}

TEST_F(LateViewsTest, AMissingModuleIsATypedErrorEveryTime) {
    LateViewModule missing(QStringLiteral("libkit-nothing.so"), "nothing");
    // The second attempt shows that a failed load is not remembered as a success and gives the
    // same typed error again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            missing.entry<GPUViewEntry>();
            ADD_FAILURE() << "loaded a module that does not exist";
        } catch (const nuvlo::platform::ModuleLoadError& error) {
            EXPECT_EQ(error.reason(), nuvlo::platform::ModuleLoadError::Reason::notFound);
        }
    }
    EXPECT_FALSE(missing.isLoaded());
}

TEST_F(LateViewsTest, VideoSources) {
    const struct {
        const char* url;
        bool playable;
    } cases[] = {
        {"https://media.example/clip.mp4", true}, {"http://media.example/clip.mp4", false},
        {"file:///tmp/clip.mp4", false},          {"qrc:/tips/clip.mp4", true},
        {"ftp://media.example/clip.mp4", false},
    };
    // Of the listed schemes, https and the built-in qrc resources are playable; plain http, local
    // files and ftp are refused.
    for (const auto& c : cases) EXPECT_EQ(VideoView::isPlayableSource(QUrl(c.url)), c.playable) << c.url;
}

TEST_F(LateViewsTest, TipsPictures) {
    const struct {
        const char* image;
        bool remote;
    } cases[] = {
        {"https://pictures.example/tip.png", true},
        {"http://pictures.example/tip.png", false},  // never over plain http
        {"http//not an address", false},             // looked up as a resource name
        {"tip-cover", false},
    };
    // The view is a temporary that is never shown, so the answer has to come from the string
    // alone.
    for (const auto& c : cases) EXPECT_EQ(TipsPictureView(QString(c.image)).remoteURL().has_value(), c.remote) << c.image;
}

class TipsPageViewTest : public LateViewsTest {
protected:
    static qreal opacity(QWidget* widget) {
        // A widget without an effect is fully opaque, hence 1. The cast is unchecked and relies on
        // any effect present being an opacity effect.
        auto* effect = static_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
        return effect ? effect->opacity() : 1;
    }
    static MacTipsPageViewControlller* controls(HPageView* pager) {
        // Unchecked as well: valid for pagers from makeTipsPageView(), whose overlay is this type.
        return static_cast<MacTipsPageViewControlller*>(pager->overlay());
    }
};

TEST_F(TipsPageViewTest, CounterAndChevronsFollowThePage) {
    const std::vector<MacTipsPageViewItem> items = {
        MacTipsPageViewItem::withImage("cover", "Welcome", "Capture anything"),
        MacTipsPageViewItem::withImage("select", "Select", "Drag over what you want to keep."),
        MacTipsPageViewItem::withImage("send", "Send", "Ask the assistant about it."),
        MacTipsPageViewItem::withImage("history", "History", "Find every capture again."),
    };
    auto* pager = add(makeTipsPageView(items));
    pager->setFixedSize(720, 440);
    QApplication::processEvents();
    auto* overlay = controls(pager);
    EXPECT_EQ(pager->proxy()->pagesCount(), 4);
    // The cover is not counted, so four pages read "of 3" and page 1 is "1 of 3". On the cover the
    // text is still set to "0 of 3" but is hidden.
    const struct {
        int page;
        const char* counter;
        bool counterShown, prevShown, nextShown;
    } pages[] = {
        {0, "0 of 3", false, false, true},
        {1, "1 of 3", true, true, true},
        {3, "3 of 3", true, true, false},
    };
    for (const auto& p : pages) {
        // The clock is not advanced before the checks, so the new page's counter and chevrons must
        // be in place at once.
        pager->proxy()->setCurrentPage(p.page);
        EXPECT_EQ(overlay->counter()->text(), p.counter);
        EXPECT_EQ(opacity(overlay->counter()), p.counterShown ? 1 : 0) << p.page;
        EXPECT_EQ(overlay->prevButton()->isEnabled(), p.prevShown) << p.page;
        // Both properties matter: opacity 0 hides a button but would still let it take clicks, and
        // being disabled does not hide it.
        EXPECT_EQ(opacity(overlay->prevButton()), p.prevShown ? 1 : 0) << p.page;
        EXPECT_EQ(overlay->nextButton()->isEnabled(), p.nextShown) << p.page;
    }
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        // Page 1, because the counter is invisible on the cover and there would be no text to
        // measure.
        pager->proxy()->setCurrentPage(1);
        QApplication::processEvents();
        const QImage shot = grabbed(pager);
        saveScreenshot(shot, dark ? "tips-page-dark" : "tips-page-light");
        // The counter's text stands out from the page behind it in either palette.
        const QRect counter(overlay->counter()->mapTo(pager, QPoint()), overlay->counter()->size());
        // Samples the page 4 pixels left of the counter at mid height. Widget coordinates serve
        // directly as image pixels, which needs a device pixel ratio of 1.
        const int background = QColor(shot.pixel(counter.left() - 4, counter.center().y())).lightness();
        int contrast = 0;
        for (int y = counter.top(); y <= counter.bottom(); ++y) {
            for (int x = counter.left(); x <= counter.right(); ++x) {
                // Keeps the largest difference in lightness, on a scale of 0 to 255. One solid
                // text pixel is enough; antialiased edges, being closer to the background, do not
                // lower the result.
                contrast = std::max(contrast, std::abs(QColor(shot.pixel(x, y)).lightness() - background));
            }
        }
        EXPECT_GT(contrast, 80) << (dark ? "dark" : "light");
    }
    // The dark palette is still set from the last pass of the loop, which is why the file is named
    // dark.
    pager->proxy()->setCurrentPage(0);
    QApplication::processEvents();
    saveScreenshot(grabbed(pager), "tips-cover-dark");
    QApplication::setPalette(kitPalette(false));

    // A lone page is first and last at once, so both chevrons are off, and as a cover it hides its
    // counter.
    auto* single = add(makeTipsPageView({items[0]}));
    EXPECT_FALSE(controls(single)->prevButton()->isEnabled());
    EXPECT_FALSE(controls(single)->nextButton()->isEnabled());
    EXPECT_EQ(opacity(controls(single)->counter()), 0);
}

TEST_F(TipsPageViewTest, AVideoPlaysHalfASecondAfterArrivingAndRewindsOnLeaving) {
    const std::vector<MacTipsPageViewItem> items = {
        MacTipsPageViewItem::withVideo(QUrl("https://media.example/cover.mp4"), "Welcome", "Capture anything"),
        MacTipsPageViewItem::withVideo(QUrl("https://media.example/select.mp4"), "Select", "Drag over it."),
    };
    auto* pager = add(makeTipsPageView(items));
    pager->setFixedSize(480, 320);
    auto* cover = static_cast<MacTipsPageViewContent*>(pager->pages()[0]);
    auto* second = static_cast<MacTipsPageViewContent*>(pager->pages()[1]);
    ASSERT_TRUE(cover->video());
    // Twice the half-second delay, so a video that was going to start would have done so.
    advance(1s);
    EXPECT_FALSE(cover->video()->wantsToPlay()) << "the cover's video does not start by itself";

    pager->proxy()->toggleNext();
    advance(400ms);
    EXPECT_FALSE(second->video()->wantsToPlay());
    // 400 ms plus 200 ms makes 600 ms since the page was reached, just past the half second; the
    // check before it fell just short.
    advance(200ms);
    EXPECT_TRUE(second->video()->wantsToPlay());

    pager->proxy()->togglePrev();
    // No time has passed since the page change, so the pause cannot be waiting on a timer.
    EXPECT_FALSE(second->video()->wantsToPlay()) << "leaving rewinds and pauses at once";
    advance(600ms);
    EXPECT_TRUE(cover->video()->wantsToPlay()) << "coming back to the cover starts it";
}

TEST_F(TipsPageViewTest, OnlyThePagesTheUserArrivedOnMakeTheirPlayer) {
    const std::vector<MacTipsPageViewItem> items = {
        MacTipsPageViewItem::withVideo(QUrl("https://media.example/cover.mp4"), "Welcome", "Capture anything"),
        MacTipsPageViewItem::withVideo(QUrl("https://media.example/select.mp4"), "Select", "Drag over it."),
        MacTipsPageViewItem::withVideo(QUrl("https://media.example/send.mp4"), "Send", "Ask about it."),
    };
    auto* pager = add(makeTipsPageView(items));
    pager->setFixedSize(480, 320);
    QApplication::processEvents();
    // A player made, or its module tried: either way the page's video was shown.
    const auto made = [pager] {
        std::vector<bool> result;
        for (QWidget* page : pager->pages()) {
            VideoView* video = static_cast<MacTipsPageViewContent*>(page)->video();
            // A failed load counts too, since it also shows that the page's video was reached.
            // Either sign on an unvisited page would mean it had been shown too early.
            result.push_back(video->inner() != nullptr || video->loadError().has_value());
        }
        return result;
    };
    EXPECT_EQ(made(), (std::vector<bool>{true, false, false})) << "the pager shows the cover only";
    ASSERT_TRUE(static_cast<MacTipsPageViewContent*>(pager->pages()[0])->video()->backend());

    QWidget* next = controls(pager)->nextButton();
    // A real click on the chevron, so the button's own wiring is tested and not just the proxy.
    QTest::mouseClick(next, Qt::LeftButton, {}, next->rect().center());
    advance(1s);
    EXPECT_EQ(pager->proxy()->currentPage(), 1);
    EXPECT_EQ(made(), (std::vector<bool>{true, true, false}));
    QWidget* prev = controls(pager)->prevButton();
    QTest::mouseClick(prev, Qt::LeftButton, {}, prev->rect().center());
    advance(1s);
    // The flags stay true for both visited pages: the second keeps its player after being left,
    // and the third is still untouched.
    EXPECT_EQ(made(), (std::vector<bool>{true, true, false})) << "going back makes nothing new";
}

}  // namespace
}  // namespace orvane::ui
