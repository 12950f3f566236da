/*
 * Puts a main panel and a sidebar in a window on a test clock and checks where both lie while the
 * sidebar slides in, rests and slides out. A test flips the published `visibility`, then advances
 * the clock and reads geometry, opacity and the transition edge. The first test goes through
 * trailingSidebar(), where that edge follows the window's width. The second builds
 * TrailingSidebarView directly, where the edge is the bottom even at 1000 wide.
 */
#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

#include "KitTestSupport.h"
#include "LayoutPanels.h"
#include "OrvaneUI/Layout/TrailingSidebar.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;
using namespace std::chrono_literals;

// GoogleTest builds a new fixture for each test, so each one starts hidden and with two fresh
// panels.
class TrailingSidebarTest : public KitTest {
protected:
    // `content` filling a `size` window on the test clock.
    void host(QWidget* content, QSize size) {
        // Without margins the content's coordinates equal the window's, which lets the tests
        // compare exact rectangles.
        auto* layout = window->layout();
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        window->resize(size);
        window->show();
        QApplication::processEvents();
    }

    // The tests read final rectangles right after this call, without advancing the clock: moving
    // between the two arrangements is expected at once, unlike showing and hiding.
    void resizeWindow(QSize size) {
        window->resize(size);
        QApplication::processEvents();
    }

    qreal opacityOf(QWidget* widget) {
        // A widget without the effect counts as fully opaque, so an expected 0 also proves that
        // the fade is in place.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
        return effect != nullptr ? effect->opacity() : 1;
    }

    nuvlo::runtime::Published<bool> visibility{false};
    FixedPanel* master = new FixedPanel("Main", {200, 200}, accentColor);
    FixedPanel* sidebar = new FixedPanel("Sidebar", {200, 200}, systemGray);
};

TEST_F(TrailingSidebarTest, SlidesInFromTheTrailingEdgeAndMovesBelowWhenNarrowed) {
    // The diagnostic lines go to standard output (assertion failures too: none in between).
    ::testing::internal::CaptureStdout();
    host(trailingSidebar(master, visibility, sidebar), {1000, 700});
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[TrailingSidebarContainer] init\n"), std::string::npos);
    EXPECT_NE(out.find("[TrailingSidebarView] refresh\n"), std::string::npos);
    auto* view = window->findChild<TrailingSidebarView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(sidebar->isVisible());
    EXPECT_EQ(master->geometry(), QRect(0, 0, 1000, 700));
    EXPECT_EQ(view->transitionEdge(), Edge::trailing);

    ::testing::internal::CaptureStdout();
    visibility.set(true);
    QApplication::processEvents();
    out = ::testing::internal::GetCapturedStdout();
    // The whole output is compared here, so a second refresh or another init line for one change
    // would fail.
    EXPECT_EQ(out, "[TrailingSidebarView] refresh\n");
    // The main view makes room at once; the sidebar starts just outside the trailing edge.
    EXPECT_EQ(master->geometry(), QRect(0, 0, 700, 700));
    // The sidebar already has its final width of 300 while it waits at x = 1000, so only x changes
    // during the slide, down to 1000 - 300 = 700.
    EXPECT_EQ(sidebar->geometry(), QRect(1000, 0, 300, 700));
    EXPECT_EQ(opacityOf(sidebar), 0);
    advance(175ms);
    EXPECT_GT(sidebar->x(), 700);
    EXPECT_LT(sidebar->x(), 1000);
    EXPECT_GT(opacityOf(sidebar), 0.2);
    EXPECT_LT(opacityOf(sidebar), 0.8);
    // Together 175 + 200 = 375 ms, which is past the end of the slide.
    advance(200ms);
    EXPECT_EQ(sidebar->geometry(), QRect(700, 0, 300, 700));
    EXPECT_EQ(sidebar->graphicsEffect(), nullptr);  // at rest it draws without the fade
    EXPECT_EQ(clock.pendingTimers(), 0u);
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        QApplication::processEvents();
        saveScreenshot(grabbed(window.get()), dark ? "trailing-sidebar-regular-dark" : "trailing-sidebar-regular-light");
    }
    QApplication::setPalette(kitPalette(false));

    // Narrowed past the rule: below the main view, the main view 500 high.
    resizeWindow({499, 900});
    // One point below 500 is enough to switch: the sidebar gets the height that is left, 900 - 500
    // = 400.
    EXPECT_EQ(master->geometry(), QRect(0, 0, 499, 500));
    EXPECT_EQ(sidebar->geometry(), QRect(0, 500, 499, 400));
    EXPECT_EQ(view->transitionEdge(), Edge::bottom);
    resizeWindow({500, 900});
    // Exactly 500 still counts as wide, with the sidebar at x = 500 - 300 = 200.
    EXPECT_EQ(sidebar->geometry(), QRect(200, 0, 300, 900));
    resizeWindow({400, 900});
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        QApplication::processEvents();
        saveScreenshot(grabbed(window.get()), dark ? "trailing-sidebar-compact-dark" : "trailing-sidebar-compact-light");
    }

    // Hidden in the compact class: it leaves through the bottom edge, then the main view fills.
    visibility.set(false);
    advance(175ms);
    // The way out is vertical, so x stays 0 while y grows past its resting 500.
    EXPECT_EQ(sidebar->x(), 0);
    EXPECT_GT(sidebar->y(), 500);
    EXPECT_TRUE(sidebar->isVisible());
    advance(200ms);
    EXPECT_FALSE(sidebar->isVisible());
    EXPECT_EQ(master->geometry(), QRect(0, 0, 400, 900));
}

TEST_F(TrailingSidebarTest, WithoutMeasuringTheClassIsCompactAndExtraViewsAreLeftOut) {
    auto* view = new TrailingSidebarView(visibility, master, sidebar);
    host(view, {1000, 700});
    // The container still classifies its own width; only the transition reads the environment.
    EXPECT_EQ(view->transitionEdge(), Edge::bottom);
    visibility.set(true);
    QApplication::processEvents();
    // The resting frame is the side column at x = 700; the start lies one full height lower, at y
    // = 0 + 700.
    EXPECT_EQ(sidebar->geometry(), QRect(700, 700, 300, 700));  // below its frame, not beside it
    advance(400ms);
    EXPECT_EQ(sidebar->geometry(), QRect(700, 0, 300, 700));

    auto* extra = new FixedPanel("Extra", {50, 50}, systemGray);
    ::testing::internal::CaptureStdout();
    view->container()->addWidget(extra);
    extra->show();
    QApplication::processEvents();
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The third view is shown but gets no area, and the sidebar keeps its frame.
    EXPECT_EQ(extra->size(), QSize(0, 0));
    EXPECT_EQ(sidebar->geometry(), QRect(700, 0, 300, 700));
    EXPECT_NE(out.find("[Warning]<TrailingSidebarContainer>: multiple views detected, ignore redundant views...\n"),
              std::string::npos);
}

}  // namespace
