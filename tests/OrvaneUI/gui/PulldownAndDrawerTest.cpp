/*
 * Drags, clicks and slides two overlay containers and checks where their content rests: one pulls
 * down to reveal another view, the other shows a drawer pinned to an edge. Each is bound to a
 * Published flag that the fixture holds as the owner. A pulldown drag can set its flag, while the
 * drawer's flag changes only when a test sets it. After setting a flag, a test processes events so
 * the view can react, then moves animations on with advance.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "KitTestSupport.h"
#include "LayoutPanels.h"
#include "OrvaneUI/Overlays/OverlayDrawer.h"
#include "OrvaneUI/Overlays/PulldownView.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;
using namespace std::chrono_literals;

// Drives the mouse through the window system's path, as a person's hand does.
class Hand {
public:
    // Takes the native window handle, so the widget must have one already. Points given to the
    // methods are in that window's coordinates.
    explicit Hand(QWidget* window) : window_(window->windowHandle()) {}
    void press(QPoint at) {
        QTest::mousePress(window_, Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    void move(QPoint to) {
        QTest::mouseMove(window_, to);
        QApplication::processEvents();
    }
    void release(QPoint at) {
        QTest::mouseRelease(window_, Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }

private:
    QWindow* window_;
};

class PulldownTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // Without margins the view fills the window, so the window points given to Hand are also
        // points in the view.
        window->layout()->setContentsMargins(0, 0, 0, 0);
        window->resize(320, 400);
        content = new FixedPanel("Content", {320, 400}, systemGray);
        auto* contentLayout = new QVBoxLayout(content);
        contentButton = new QPushButton("Inside");
        contentLayout->addWidget(contentButton, 0, Qt::AlignBottom | Qt::AlignHCenter);
        view = add(pulldown(content, showPulldown, [] { return new FixedPanel("Pulled down", {320, 400}, accentColor); },
                            [] { return new FixedPanel("Release to open", {200, 60}, accentColor); }));
        view->setHapticTap([this] { ++taps; });
    }

    int contentY() const { return content->geometry().y(); }

    nuvlo::runtime::Published<bool> showPulldown{false};
    FixedPanel* content = nullptr;
    QPushButton* contentButton = nullptr;
    PulldownView* view = nullptr;
    int taps = 0;
};

TEST_F(PulldownTest, AShortDragSpringsBackAndALongOneRevealsThePulldownUntilTheOwnerBringsTheContentBack) {
    Hand hand(window.get());
    // The indicator sits 100 above the content's top and is 60 high; bottom() is the last row
    // inside, hence the 1 taken off, giving -41.
    EXPECT_EQ(view->indicator()->geometry().bottom(), -100 + 60 - 1) << "the indicator waits above the top edge";

    // Short: within the minimum distance nothing moves; then the content follows at 1/2.5.
    hand.press({160, 50});
    hand.move({160, 58});
    EXPECT_EQ(contentY(), 0);
    // The pointer is 100 below the press, and 100 / 2.5 = 40. The 8 of the move before fell within
    // the minimum distance.
    hand.move({160, 150});
    EXPECT_EQ(contentY(), 40);
    EXPECT_EQ(view->indicator()->y(), 40 - 100);
    // The pull is 200 / 2.5 = 80. The threshold must be passed, not just reached, so there is no
    // tap and the release leaves the flag false.
    hand.move({160, 250});  // exactly the threshold: no tap
    EXPECT_EQ(contentY(), 80);
    EXPECT_EQ(taps, 0);
    hand.release({160, 250});
    EXPECT_FALSE(showPulldown.get());
    advance(100ms);
    EXPECT_GT(contentY(), 0);
    EXPECT_LT(contentY(), 80);
    advance(200ms);
    EXPECT_EQ(contentY(), 0);

    // Upwards: the content stays where it rests.
    hand.press({160, 300});
    hand.move({160, 100});
    EXPECT_EQ(contentY(), 0);
    hand.release({160, 100});

    // Long: one tap as the pull passes the threshold, however far it goes on.
    hand.press({160, 20});
    hand.move({160, 180});
    // The move before pulled 160 / 2.5 = 64, short of 80; this one makes 210 / 2.5 = 84 and taps.
    // The later move to 320 pulls 120 in the same drag and must not tap again.
    hand.move({160, 230});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(contentY(), 84);
    EXPECT_GT(view->indicator()->geometry().bottom(), 0) << "the indicator comes into view";
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        QApplication::processEvents();
        saveScreenshot(grabbed(window.get()), dark ? "pulldown-dragging-dark" : "pulldown-dragging-light");
    }
    // The palette belongs to the whole application, so it is put back before the drag goes on.
    QApplication::setPalette(kitPalette(false));
    hand.move({160, 320});
    EXPECT_EQ(taps, 1);
    hand.release({160, 320});
    EXPECT_TRUE(showPulldown.get());
    ASSERT_NE(view->pulldownView(), nullptr);
    EXPECT_TRUE(view->pulldownView()->isVisible());
    EXPECT_FALSE(content->isVisible());

    // The owner brings the content back: it comes in from the bottom and rests at the top.
    showPulldown.set(false);
    QApplication::processEvents();
    EXPECT_TRUE(content->isVisible());
    EXPECT_FALSE(view->pulldownView()->isVisible());
    // No time has been advanced yet, so the content is still near the bottom of the 400 high
    // window.
    EXPECT_GT(contentY(), 300);
    advance(400ms);
    EXPECT_EQ(contentY(), 0);

    // The next drag may tap again.
    hand.press({160, 20});
    hand.move({160, 240});
    EXPECT_EQ(taps, 2);
    // The tap came at 220 / 2.5 = 88, but the release point decides the outcome: 40 / 2.5 = 16 is
    // under the threshold, so going back up cancels the pull.
    hand.release({160, 60});
    EXPECT_FALSE(showPulldown.get()) << "released short of the threshold";
}

TEST_F(PulldownTest, TheContentKeepsItsOwnClicks) {
    int clicks = 0;
    QObject::connect(contentButton, &QPushButton::clicked, [&clicks] { ++clicks; });
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, contentButton->mapTo(window.get(), contentButton->rect().center()));
    QApplication::processEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(contentY(), 0);
}

class DrawerTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window->layout()->setContentsMargins(0, 0, 0, 0);
        window->resize(400, 300);
    }
    OverlayDrawerViewModier* host(Edge edge, QSizePolicy::Policy across = QSizePolicy::Preferred) {
        content = new FixedPanel("Content", {400, 300}, systemGray);
        auto* layout = new QHBoxLayout(content);
        contentButton = new QPushButton("Beneath");
        layout->addWidget(contentButton, 0, Qt::AlignRight | Qt::AlignVCenter);
        return add(overlayDrawer(content, isPresent, edge, [across] {
            auto* drawer = new FixedPanel("Drawer", {120, 80}, accentColor);
            drawer->setFillOpacity(1);
            // The policy is set on both axes, yet Expanding stretches the drawer only along its
            // edge: a leading drawer becomes 300 high and stays 120 wide.
            drawer->setSizePolicy(across, across);
            return drawer;
        }));
    }

    nuvlo::runtime::Published<bool> isPresent{false};
    FixedPanel* content = nullptr;
    QPushButton* contentButton = nullptr;
};

TEST_F(DrawerTest, EachEdgePinsTheDrawerThereAtOnceWithoutASlide) {
    struct Row {
        Edge edge;
        QSizePolicy::Policy across;
        QRect resting;
    };
    // A Preferred drawer keeps its 120 by 80 and is centred along its edge: x is (400 - 120) / 2 =
    // 140 for top and bottom, y is (300 - 80) / 2 = 110 for the sides. The far edges start at 300
    // - 80 = 220 and 400 - 120 = 280.
    for (const Row& row : {Row{Edge::top, QSizePolicy::Preferred, {140, 0, 120, 80}}, Row{Edge::bottom, QSizePolicy::Preferred, {140, 220, 120, 80}},
                           Row{Edge::leading, QSizePolicy::Preferred, {0, 110, 120, 80}},
                           Row{Edge::trailing, QSizePolicy::Preferred, {280, 110, 120, 80}},
                           Row{Edge::leading, QSizePolicy::Expanding, {0, 0, 120, 300}},
                           Row{Edge::bottom, QSizePolicy::Expanding, {0, 220, 400, 80}}}) {
        SCOPED_TRACE(static_cast<int>(row.edge));
        isPresent.set(false);
        auto* drawerHost = host(row.edge, row.across);
        EXPECT_EQ(drawerHost->drawer(), nullptr);
        isPresent.set(true);
        QApplication::processEvents();
        ASSERT_NE(drawerHost->drawer(), nullptr);
        EXPECT_EQ(drawerHost->drawer()->geometry(), row.resting);
        isPresent.set(false);
        QApplication::processEvents();
        EXPECT_EQ(drawerHost->drawer(), nullptr);
        // The old host must leave the window's layout, or the next row's host would have to share
        // the 400 by 300 with it.
        delete drawerHost;
    }
}

TEST_F(DrawerTest, ASlideMovesAlongItsEdgeAndClicksBesideTheDrawerReachTheContent) {
    auto* drawerHost = host(Edge::leading, QSizePolicy::Expanding);
    drawerHost->setSlideDuration(300ms);
    isPresent.set(true);
    QApplication::processEvents();
    ASSERT_NE(drawerHost->drawer(), nullptr);
    // right() is x + width - 1, so -1 means x is -120: the whole width is still outside.
    EXPECT_EQ(drawerHost->drawer()->geometry().right(), -1) << "starts just outside the leading edge";
    advance(150ms);
    EXPECT_GT(drawerHost->drawer()->x(), -120);
    EXPECT_LT(drawerHost->drawer()->x(), 0);
    // Together with the 150 ms before, this passes the 300 ms of the slide, so the drawer is at
    // rest.
    advance(200ms);
    EXPECT_EQ(drawerHost->drawer()->geometry(), QRect(0, 0, 120, 300));
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        QApplication::processEvents();
        saveScreenshot(grabbed(window.get()), dark ? "overlay-drawer-leading-dark" : "overlay-drawer-leading-light");
    }
    QApplication::setPalette(kitPalette(false));

    int clicks = 0;
    QObject::connect(contentButton, &QPushButton::clicked, [&clicks] { ++clicks; });
    // The button is at the right of the content, clear of the 120 wide drawer on the left.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, contentButton->mapTo(window.get(), contentButton->rect().center()));
    QApplication::processEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(isPresent.get()) << "only the owner closes the drawer";

    isPresent.set(false);
    QApplication::processEvents();
    advance(150ms);
    // While sliding out the drawer must still exist, though the flag is already false; it is
    // removed only once the slide has ended.
    ASSERT_NE(drawerHost->drawer(), nullptr);
    EXPECT_LT(drawerHost->drawer()->x(), 0);
    advance(200ms);
    EXPECT_EQ(drawerHost->drawer(), nullptr);
}

}  // namespace
