#include <gtest/gtest.h>

#include <QSplitterHandle>
#include <QTest>

#include "KitTestSupport.h"
#include "LayoutPanels.h"
#include "OrvaneUI/Layout/SplitView.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;
using Visibility = NavigationSplitViewVisibilityCompatible;
using namespace std::chrono_literals;

class SplitViewTest : public KitTest {
protected:
    NavigationSplitViewCompatible* make(ColumnVisibilityBinding* binding) {
        auto* view = new NavigationSplitViewCompatible(binding, new FixedPanel("Sidebar", {100, 100}, systemGray),
                                                       new FixedPanel("Detail", {100, 100}, accentColor));
        window->layout()->setContentsMargins(0, 0, 0, 0);
        add(view);
        window->resize(600, 300);
        QApplication::processEvents();
        return view;
    }

    static int sidebarWidth(SplitView* split) { return split->isSidebarShown() ? split->sizes().at(0) : 0; }

    void click(NavigationSplitViewCompatible* view) {
        QTest::mouseClick(view->sidebarToggle(), Qt::LeftButton);
        QApplication::processEvents();
    }

    // Past the end of a slide.
    void settleSlide() { advance(SplitView::kSlideDuration + 50ms); }
};

TEST_F(SplitViewTest, ToggleButtonShowsAndHidesTheSidebarThroughTheOwnersValue) {
    ColumnVisibilityBinding binding{Visibility::all};
    auto* view = make(&binding);
    SplitView* split = view->splitView();
    EXPECT_EQ(sidebarWidth(split), 150);
    EXPECT_EQ(view->sidebarToggle()->toolTip(), "Toggle sidebar");
    EXPECT_EQ(view->sidebarToggle()->accessibleName(), "Toggle sidebar");
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        QApplication::processEvents();
        saveScreenshot(grabbed(window.get()), dark ? "split-view-dark" : "split-view-light");
    }
    QApplication::setPalette(kitPalette(false));

    click(view);
    EXPECT_EQ(binding.get(), Visibility::detailOnly);
    // It slides shut on the clock, then hides; the detail takes the whole width.
    advance(125ms);
    EXPECT_TRUE(split->isSidebarShown());
    EXPECT_GT(sidebarWidth(split), 0);
    EXPECT_LT(sidebarWidth(split), 150);
    settleSlide();
    EXPECT_FALSE(split->isSidebarShown());
    EXPECT_EQ(split->detail()->width(), 600);
    EXPECT_EQ(clock.pendingTimers(), 0u);
    hover(view->sidebarToggle());
    saveScreenshot(grabbed(window.get()), "split-view-detail-only-light");
    click(view);
    EXPECT_EQ(binding.get(), Visibility::all);
    advance(125ms);
    EXPECT_GT(sidebarWidth(split), 0);
    EXPECT_LT(sidebarWidth(split), 150);
    settleSlide();
    EXPECT_EQ(sidebarWidth(split), 150);

    // The keyboard reaches the button too, and then it shows its focus.
    EXPECT_TRUE(view->sidebarToggle()->hasFocus());  // given on showing: no ring for that
    EXPECT_EQ(render(view->sidebarToggle()).pixelColor(1, SidebarToggleButton::kSize.height() / 2).alpha(), 0x33);
    view->sidebarToggle()->clearFocus();
    view->sidebarToggle()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view->sidebarToggle(), Qt::Key_Space);
    settleSlide();
    EXPECT_EQ(binding.get(), Visibility::detailOnly);
    const QImage focused = render(view->sidebarToggle());
    EXPECT_TRUE(closeColors(focused.pixelColor(1, SidebarToggleButton::kSize.height() / 2), kLightAccent, 60));
    saveScreenshot(grabbed(view), "split-view-toggle-focused-light");

    for (const Visibility other : {Visibility::doubleColumn, Visibility::automatic}) {
        binding.set(other);
        click(view);
        settleSlide();
        EXPECT_EQ(binding.get(), Visibility::all);
        EXPECT_EQ(sidebarWidth(split), 150);
    }
}

TEST_F(SplitViewTest, OwnersValueIsAppliedOnlyWhenItChanges) {
    // Starting at detailOnly: hidden from the first.
    ColumnVisibilityBinding hiddenFirst{Visibility::detailOnly};
    auto* first = make(&hiddenFirst);
    EXPECT_FALSE(first->splitView()->isSidebarShown());
    EXPECT_EQ(first->splitView()->lastColumnVisibility(), Visibility::detailOnly);
    delete first;

    ColumnVisibilityBinding binding{Visibility::all};
    auto* view = make(&binding);
    SplitView* split = view->splitView();
    // A dragged divider stays where it was put while the sidebar stays shown.
    split->setSizes({200, 399});
    binding.set(Visibility::doubleColumn);
    EXPECT_EQ(split->lastColumnVisibility(), Visibility::doubleColumn);
    EXPECT_EQ(sidebarWidth(split), 200);
    // Hidden and shown again: back at 150.
    binding.set(Visibility::detailOnly);
    settleSlide();
    EXPECT_FALSE(split->isSidebarShown());
    binding.set(Visibility::automatic);
    settleSlide();
    EXPECT_EQ(sidebarWidth(split), 150);
    // Changed back while sliding shut: it opens again from where it was.
    binding.set(Visibility::detailOnly);
    advance(100ms);
    const int partWay = sidebarWidth(split);
    binding.set(Visibility::all);
    advance(16ms);
    EXPECT_TRUE(split->isSidebarShown());
    EXPECT_NEAR(sidebarWidth(split), partWay, 5);  // no jump to either end
    settleSlide();
    EXPECT_EQ(sidebarWidth(split), 150);
    EXPECT_TRUE(split->isSidebarShown());

    // The owner's value may go first: the view only stops following it.
    {
        ColumnVisibilityBinding shortLived{Visibility::all};
        SplitView survivor(&shortLived, new QWidget, new QWidget);
        survivor.resize(400, 100);
    }

    // Without an owner's value the button does nothing and the sidebar stays.
    auto* uncontrolled = make(nullptr);
    click(uncontrolled);
    EXPECT_TRUE(uncontrolled->splitView()->isSidebarShown());
    EXPECT_EQ(uncontrolled->splitView()->lastColumnVisibility(), Visibility::all);

    uncontrolled->removeSidebarToggle();
    EXPECT_EQ(uncontrolled->sidebarToggle(), nullptr);
    uncontrolled->removeSidebarToggle();  // twice is harmless
}

TEST_F(SplitViewTest, DraggingTheDividerKeepsTheSidebarBetween140And300) {
    ColumnVisibilityBinding binding{Visibility::all};
    auto* view = make(&binding);
    SplitView* split = view->splitView();
    QSplitterHandle* handle = split->handle(1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(split->handleWidth(), 1);
    // Drags the divider by as much as the sidebar's width must change to become `x`.
    const auto dragTo = [&](int x) {
        const QPoint start = handle->mapToGlobal(handle->rect().center());
        const QPoint end = start + QPoint(x - sidebarWidth(split), 0);
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, handle->mapFromGlobal(start));
        QTest::mouseMove(handle, handle->mapFromGlobal(end));
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, handle->mapFromGlobal(end));
        QApplication::processEvents();
    };
    dragTo(200);
    // Qt widens a one-point handle for the pointer, which costs a point or two of precision.
    EXPECT_NEAR(sidebarWidth(split), 200, 2);
    dragTo(50);
    EXPECT_EQ(sidebarWidth(split), 140);
    dragTo(500);
    EXPECT_EQ(sidebarWidth(split), 300);
    dragTo(0);
    EXPECT_TRUE(split->isSidebarShown());  // dragging never collapses it
    EXPECT_EQ(binding.get(), Visibility::all);  // nor does it touch the owner's value
}

}  // namespace
