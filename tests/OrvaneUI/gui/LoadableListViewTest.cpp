/*
 * Exercises lists that load more rows when their end comes into view, by scrolling real scroll
 * areas and stepping the fixture's clock. The event handlers stand in for a data source: they are
 * coroutines that count loads, replace the rows or hold a load open, and the list treats the load
 * as running until they finish. Row heights are fixed, so it is known in advance which rows fit in
 * the window. Loading is armed over several turns of the event loop, which is why checks come
 * after calls to settle().
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "OrvaneUI/Lists/LoadableLazyVStack.h"
#include "OrvaneUI/Lists/LoadableListContentView.h"
#include "OrvaneUI/gui/KitTestSupport.h"
#include "support/RunTask.h"

namespace orvane::ui {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using End = LoadableListController::End;

// The ids run from `from` up to but not including `from + count`: 0 and 20 give row-0 to row-19. A
// row keeps its id when the list is extended at either end, which lets a test find the same row
// after a load.
QStringList numbered(int from, int count) {
    QStringList ids;
    for (int i = from; i < from + count; ++i) ids << QString("row-%1").arg(i);
    return ids;
}

// The fixed height makes scroll distances countable: twenty rows are 20 * 24 = 480 points.
QWidget* rowLabel(int, const QString& id) {
    auto* label = new QLabel(id);
    label->setFixedHeight(24);
    label->setStyleSheet("background: #f4f4f4; border-bottom: 1px solid #ccc; padding-left: 6px;");
    return label;
}

QWidget* header(const QString& text) {
    auto* label = new QLabel(text);
    label->setFixedHeight(28);
    label->setStyleSheet("background: #2a6fdb; color: white; font-weight: bold; padding-left: 6px;");
    return label;
}

class LoadableListViewTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // At 240 points high the window shows about half of twenty rows, so the loading row at the
        // far end starts out of view, while a three-row list fits whole.
        window->resize(260, 240);
    }

    // Lets queued work run and the clock move on by `by`.
    void settle(std::chrono::milliseconds by = 0ms) {
        // The first pass handles pending layout and queued calls, so timers they start exist
        // before the clock moves. The second handles what the clock has just released.
        QApplication::processEvents();
        clock.advance(by);
        QApplication::processEvents();
    }

    std::vector<LoadableListEvent> events;
};

TEST_F(LoadableListViewTest, ScrollingToTheEndLoadsMoreWhileTheHeaderStaysPinned) {
    int pages = 0;
    LoadableLazyVStack* stack = nullptr;
    // The handler below uses this pointer to change the stack from inside its own event, so the
    // variable is declared first and captured by reference.
    stack = new LoadableLazyVStack(numbered(0, 20), 0, rowLabel, nullptr, [] { return header("Messages"); }, nullptr, clock);
    stack->pinnedViews(LoadableLazyVStack::PinnedView::header)
        .hasBelow(true)
        .onEvents([&](LoadableListEvent event) -> QCoro::Task<void> {
            events.push_back(event);
            if (event == LoadableListEvent::onLoadingBelow) {
                ++pages;
                // The first load extends the list to 30 rows and the second to 40, after which
                // hasBelow(false) ends the loading.
                stack->setItems(numbered(0, 20 + 10 * pages));
                if (pages == 2) stack->hasBelow(false).applyConfig();
            }
            co_return;
        })
        .applyConfig();
    add(stack);
    settle();
    settle();  // armed after the first turn
    saveScreenshot(grabbed(window.get()), "loadable-stack-top");
    EXPECT_EQ(pages, 0) << "the loading row is out of view";
    EXPECT_NE(std::find(events.begin(), events.end(), LoadableListEvent::onReachTop), events.end());

    QScrollBar* bar = stack->scrollArea()->verticalScrollBar();
    // Going to the maximum brings the loading row into view, and that is what starts a load.
    bar->setValue(bar->maximum());
    settle(100ms);
    settle();
    EXPECT_EQ(pages, 1);
    EXPECT_NE(std::find(events.begin(), events.end(), LoadableListEvent::onReachBottom), events.end());
    EXPECT_TRUE(stack->header()->isVisible());
    EXPECT_EQ(stack->header()->mapTo(stack, QPoint(0, 0)).y(), 0) << "the pinned header stays at the top";
    saveScreenshot(grabbed(window.get()), "loadable-stack-scrolled");

    // The maximum is read again because the ten new rows moved the end of the list down by 240
    // points.
    bar->setValue(bar->maximum());
    settle(100ms);
    settle(100ms);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(stack->list()->loadingRow(End::below), nullptr) << "no more below";
}

TEST_F(LoadableListViewTest, ManualLoadingShowsTheActivatorUntilTheUserAsks) {
    int loads = 0;
    // A QPointer turns null when its widget is deleted, so testing it shows whether the button
    // most recently made still exists.
    QPointer<QPushButton> activator;
    auto* stack = new LoadableLazyVStack(
        numbered(0, 3), std::nullopt, rowLabel,
        [&activator](LoadableListConfig::ArmAction arm) {
            auto* button = new QPushButton("Load more");
            // The arm action is copied into the connection, since the parameter is gone by the
            // time of a click. With the button as context the connection ends together with it.
            QObject::connect(button, &QPushButton::clicked, button, [arm] { arm(); });
            activator = button;
            return button;
        },
        [] { return header("Manual"); }, nullptr, clock);
    stack->hasBelow(true)
        .manuallyLoad(true)
        .onEvents([&](LoadableListEvent event) -> QCoro::Task<void> {
            if (event == LoadableListEvent::onLoadingBelow) ++loads;
            co_return;
        })
        .applyConfig();
    add(stack);
    settle(200ms);
    settle(200ms);
    saveScreenshot(grabbed(window.get()), "loadable-stack-manual");
    ASSERT_TRUE(activator);
    // A 28 point header and three 24 point rows take 100 of the 240 points, so the end of the list
    // is in view for 400 ms and still nothing loads without a click.
    EXPECT_EQ(loads, 0);
    activator->click();
    settle(100ms);
    settle();
    EXPECT_EQ(loads, 1);
    // The longer wait would expose a load that starts again by itself; one click is worth one
    // load.
    settle(500ms);
    EXPECT_EQ(loads, 1) << "the activator shows again after the load";
    EXPECT_TRUE(activator);
}

TEST_F(LoadableListViewTest, ALoadAboveKeepsTheRowTheUserWasLookingAtInPlace) {
    auto* area = new QScrollArea();
    area->setWidgetResizable(true);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    int first = 100;
    LoadableListContentView* list = nullptr;
    list = new LoadableListContentView("history", numbered(first, 20), rowLabel, clock, body);
    list->scrollProxy(list->makeScrollProxy(area))
        .hasAbove(true)
        .startFromBottom(true)
        .onEvents([&](LoadableListEvent event) -> QCoro::Task<void> {
            // The check on first stops the history at row-0.
            if (event == LoadableListEvent::onLoadingAbove && first > 0) {
                first -= 20;  // older rows arrive above
                // The count keeps row-119 as the last row: with first at 80 the list is 120 - 80 =
                // 40 rows long.
                list->setContent("history", numbered(first, 120 - first));
            }
            co_return;
        });
    column->addWidget(list);
    column->addStretch();
    area->setWidget(body);
    add(area);
    settle();
    settle();
    EXPECT_EQ(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum()) << "opens at its end";
    EXPECT_EQ(first, 100) << "the top loading row is out of view";

    area->verticalScrollBar()->setValue(0);
    settle(100ms);
    // A value of 80 means one load; a second one set off by the new rows would give 60.
    ASSERT_EQ(first, 80);
    // The row that was at the top of the view (row-100) is at the top again, above it the new rows.
    QWidget* kept = list->rowWidget("row-100");
    ASSERT_NE(kept, nullptr);
    // Twenty rows put 480 points above row-100. Had the scroll bar stayed at 0, the new rows would
    // be at the top, so the position has to move along with the insertion.
    EXPECT_EQ(kept->mapTo(area->viewport(), QPoint(0, 0)).y(), 0);
    saveScreenshot(grabbed(window.get()), "loadable-list-after-load-above");
}

TEST_F(LoadableListViewTest, AnEmptyListShowsItsPlaceholderExceptWhileLoading) {
    auto* list = add(new LoadableListContentView("empty", {}, rowLabel, clock));
    bool release = false;
    list->placeholder([] { return new QLabel("Nothing here yet"); })
        .hasAbove(true)
        .onEvents([&](LoadableListEvent event) -> QCoro::Task<void> {
            if (event == LoadableListEvent::onLoadingAbove) {
                // The load stays open until the test sets the flag, waking every 50 ms on the
                // fixture's clock. That gives the test time to look at the list in the middle of a
                // load.
                while (!release) {
                    nuvlo::runtime::SleepAwaitable pause(clock, 50ms);
                    co_await std::move(pause);
                }
            }
        })
        .refresh();
    // No load has begun yet, so the empty list shows its placeholder even though it has a loading
    // row above.
    EXPECT_TRUE(list->isPlaceholderShown());
    saveScreenshot(grabbed(window.get()), "loadable-list-empty");
    settle();
    settle(100ms);
    EXPECT_TRUE(list->controller().isLoading(End::above));
    EXPECT_FALSE(list->isPlaceholderShown());
    saveScreenshot(grabbed(window.get()), "loadable-list-loading");
    list->hasAbove(false);
    // The handler reads this local by reference, so the load has to be let go before the test
    // returns. The 100 ms that follow cover the 50 ms pause it may be in.
    release = true;
    settle(100ms);
    EXPECT_FALSE(list->controller().isLoading(End::above));
    EXPECT_EQ(list->loadingRow(End::above), nullptr) << "the top loading row goes once its load ends";
    EXPECT_TRUE(list->isPlaceholderShown());
}

}  // namespace
}  // namespace orvane::ui
