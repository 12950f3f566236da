#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "NuvloRuntime/ManualClock.h"
#include "OrvaneUI/Lists/LoadableListController.h"

namespace orvane::ui {
namespace {

using namespace std::chrono_literals;
using End = LoadableListController::End;

struct RecordingProxy final : ScrollViewProxy {
    std::vector<std::pair<QString, ScrollAnchor>> scrolls;
    void scrollTo(const QString& rowID, ScrollAnchor anchor) override { scrolls.emplace_back(rowID, anchor); }
};

// An owner whose loads take `loadTime` on the manual clock, and that fails them while `failing`.
class LoadableListControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        config->scrollProxy = proxy;
        config->onEvents = [this](LoadableListEvent event) -> QCoro::Task<void> {
            events.push_back(event);
            if (event != LoadableListEvent::onLoadingAbove && event != LoadableListEvent::onLoadingBelow) co_return;
            nuvlo::runtime::SleepAwaitable loading(clock, loadTime);
            co_await std::move(loading);
            if (failing) throw std::runtime_error("the page could not be loaded");
            ++loadsFinished;
        };
    }

    int count(LoadableListEvent event) const { return static_cast<int>(std::count(events.begin(), events.end(), event)); }

    // The list appears and its first main-queue turn passes: both ends armed.
    void appearAndSettle() {
        list->listAppeared();
        clock.runDue();
    }

    nuvlo::runtime::ManualClock clock;
    std::shared_ptr<RecordingProxy> proxy = std::make_shared<RecordingProxy>();
    std::shared_ptr<LoadableListConfig> config = std::make_shared<LoadableListConfig>();
    std::unique_ptr<LoadableListController> list = std::make_unique<LoadableListController>(config, clock);
    std::vector<LoadableListEvent> events;
    std::chrono::milliseconds loadTime = 300ms;
    bool failing = false;
    int loadsFinished = 0;
};

TEST_F(LoadableListControllerTest, FirstLoadBelowStartsOneTenthSecondAfterTheArmedRowAppearsAndRearmsAfterward) {
    config->hasBelow = true;
    list->listAppeared();
    EXPECT_FALSE(list->isArmed(End::below)) << "nothing may load before the list was laid out once";
    clock.runDue();
    ASSERT_TRUE(list->isArmed(End::below));

    list->loadingRowAppeared(End::below);
    clock.advance(99ms);
    EXPECT_EQ(count(LoadableListEvent::onLoadingBelow), 0);
    clock.advance(1ms);
    EXPECT_EQ(count(LoadableListEvent::onLoadingBelow), 1);
    EXPECT_TRUE(list->isLoading(End::below));

    std::vector<std::pair<bool, bool>> states;  // (loading, armed) after each change
    list->onStateChanged = [&] { states.emplace_back(list->isLoading(End::below), list->isArmed(End::below)); };
    clock.advance(300ms);
    EXPECT_EQ(loadsFinished, 1);
    // The row swaps to the activator, then on the next turn back to the indicator.
    const std::vector<std::pair<bool, bool>> expected = {{false, false}, {false, true}};
    EXPECT_EQ(states, expected);
    EXPECT_TRUE(proxy->scrolls.empty()) << "a load below never scrolls";
}

TEST_F(LoadableListControllerTest, RepeatedAppearancesWithinTheDelayOrDuringALoadStartExactlyOneLoad) {
    config->hasAbove = true;
    appearAndSettle();
    list->loadingRowAppeared(End::above);
    clock.advance(40ms);
    list->loadingRowAppeared(End::above);  // disappeared and came back within 0.1 s
    clock.advance(200ms);
    list->loadingRowAppeared(End::above);  // again while the load runs
    clock.advance(1s);
    EXPECT_EQ(count(LoadableListEvent::onLoadingAbove), 1);
    EXPECT_EQ(loadsFinished, 1);
}

TEST_F(LoadableListControllerTest, LoadsAboveAndBelowHaveSeparateFlagsAndMayOverlap) {
    config->hasAbove = config->hasBelow = true;
    appearAndSettle();
    list->loadingRowAppeared(End::above);
    list->loadingRowAppeared(End::below);
    clock.advance(100ms);
    EXPECT_TRUE(list->isLoading(End::above));
    EXPECT_TRUE(list->isLoading(End::below));
    clock.advance(300ms);
    EXPECT_EQ(loadsFinished, 2);
}

TEST_F(LoadableListControllerTest, ManualLoadingWaitsForTheActivatorEveryTime) {
    config->hasBelow = true;
    config->manuallyLoad = true;
    appearAndSettle();
    EXPECT_FALSE(list->isArmed(End::below));
    list->arm(End::below);
    list->loadingRowAppeared(End::below);
    clock.advance(400ms);
    EXPECT_EQ(loadsFinished, 1);
    clock.advance(1s);
    EXPECT_FALSE(list->isArmed(End::below)) << "the activator shows again after the load";
}

TEST_F(LoadableListControllerTest, LoadAboveKeepsTheUsersPlace) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, QString>> onScreen;  // in order of appearance
        std::vector<std::pair<QString, ScrollAnchor>> expected;
    };
    const std::vector<Case> cases = {
        {"rows at 4, 5, 6 on screen: the one at 4 back to the top edge",
         {{5, "e5"}, {4, "e4"}, {6, "e6"}},
         {{"e4", ScrollAnchor::top}}},
        {"no row on screen: the former first item to the bottom edge", {}, {{"e0", ScrollAnchor::bottom}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_unique<nuvlo::runtime::ManualClock>();
        auto proxy = std::make_shared<RecordingProxy>();
        auto config = std::make_shared<LoadableListConfig>();
        config->hasAbove = true;
        config->scrollProxy = proxy;
        LoadableListController list(config, *clock);
        list.setItems({"e0", "e1", "e2", "e3", "e4", "e5", "e6"});
        list.listAppeared();
        clock->runDue();
        for (const auto& [index, id] : c.onScreen) list.itemRowAppeared(index, id);
        list.loadingRowAppeared(End::above);
        clock->advance(100ms);
        EXPECT_EQ(proxy->scrolls, c.expected);
    }
}

TEST_F(LoadableListControllerTest, WithoutAScrollProxyNothingScrollsAndLoadsStillRun) {
    config->scrollProxy.reset();
    config->hasAbove = true;
    config->startFromBottom = true;
    list->setItems({"a"});
    appearAndSettle();
    list->loadingRowAppeared(End::above);
    clock.advance(400ms);
    EXPECT_EQ(loadsFinished, 1);
    EXPECT_TRUE(proxy->scrolls.empty());
}

TEST_F(LoadableListControllerTest, AFailedLoadClearsItsLoadingStateAndWaitsForTheActivator) {
    failing = true;
    config->hasBelow = true;
    appearAndSettle();
    list->loadingRowAppeared(End::below);
    clock.advance(100ms);
    EXPECT_TRUE(list->isLoading(End::below));
    EXPECT_FALSE(list->isPlaceholderShown());
    clock.advance(300ms);
    EXPECT_FALSE(list->isLoading(End::below));
    EXPECT_TRUE(list->isPlaceholderShown()) << "no items and no load: the placeholder again";
    clock.advance(1s);
    EXPECT_FALSE(list->isArmed(End::below)) << "no retry loop against a failing owner";
    EXPECT_EQ(count(LoadableListEvent::onLoadingBelow), 1);

    failing = false;
    list->arm(End::below);
    list->loadingRowAppeared(End::below);
    clock.advance(400ms);
    EXPECT_EQ(loadsFinished, 1);
    clock.runDue();
    EXPECT_TRUE(list->isArmed(End::below)) << "a good load re-arms as usual";
}

TEST_F(LoadableListControllerTest, ALoadingRowStaysWhileItsLoadRunsEvenWhenTheOwnerClearsHasAbove) {
    config->hasAbove = true;
    appearAndSettle();
    list->loadingRowAppeared(End::above);
    clock.advance(100ms);
    config->hasAbove = false;
    EXPECT_TRUE(list->isLoadingRowShown(End::above));
    clock.advance(300ms);
    EXPECT_FALSE(list->isLoadingRowShown(End::above));
}

TEST_F(LoadableListControllerTest, AReloadDuringALoadAboveLeavesTheNewContentWhereItIs) {
    config->hasAbove = true;
    list->setItems({"old0", "old1"});
    appearAndSettle();
    list->itemRowAppeared(1, "old1");
    list->loadingRowAppeared(End::above);
    clock.advance(100ms);
    list->setItems({"new0"});
    list->viewIDChanged();  // the owner points the list at other content while the old load runs
    const auto scrollsAtReload = proxy->scrolls;
    clock.advance(300ms);
    EXPECT_EQ(proxy->scrolls, scrollsAtReload) << "the late load must not scroll the new content";
    EXPECT_FALSE(list->isLoading(End::above));
    clock.runDue();
    EXPECT_TRUE(list->isArmed(End::above));
}

TEST_F(LoadableListControllerTest, AListThatGoesAwayDuringALoadIsLeftAlone) {
    config->hasBelow = true;
    appearAndSettle();
    list->loadingRowAppeared(End::below);
    clock.advance(100ms);
    list.reset();
    clock.advance(1s);  // the owner's handler returns into a list that no longer exists
    EXPECT_EQ(loadsFinished, 1);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(LoadableListControllerTest, ScrollingOnAppearanceAndOnANewViewID) {
    struct Case {
        const char* name;
        bool startFromBottom;
        bool hasAbove;
        QStringList items;
        std::vector<std::pair<QString, ScrollAnchor>> expected;
    };
    const std::vector<Case> cases = {
        {"from the bottom, no items", true, false, {}, {{"bottom", ScrollAnchor::bottom}}},
        {"from the bottom, items", true, true, {"a", "b"}, {{"b", ScrollAnchor::bottom}}},
        {"has above, items", false, true, {"a", "b"}, {{"a", ScrollAnchor::top}}},
        {"has above, no items", false, true, {}, {}},
        {"neither", false, false, {"a"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proxy->scrolls.clear();
        config->startFromBottom = c.startFromBottom;
        config->hasAbove = c.hasAbove;
        list->setItems(c.items);
        list->itemRowAppeared(3, "x");
        list->viewIDChanged();
        EXPECT_EQ(proxy->scrolls, c.expected);
        EXPECT_TRUE(list->inScreenElements().empty());
    }

    proxy->scrolls.clear();
    config->startFromBottom = true;
    list->listAppeared();
    EXPECT_EQ(proxy->scrolls.size(), 1u) << "at once";
    clock.runDue();
    const std::vector<std::pair<QString, ScrollAnchor>> twice = {{"bottom", ScrollAnchor::none},
                                                                  {"bottom", ScrollAnchor::none}};
    EXPECT_EQ(proxy->scrolls, twice) << "and once more after the first layout pass";
}

TEST_F(LoadableListControllerTest, RowAndAnchorEvents) {
    list->itemRowAppeared(0, "first");
    list->itemRowAppeared(1, "second");
    list->itemRowDisappeared(1, "second");
    list->itemRowDisappeared(0, "first");
    list->anchorAppeared(End::above);
    list->anchorDisappeared(End::above);
    list->anchorAppeared(End::below);
    list->anchorDisappeared(End::below);
    const std::vector<LoadableListEvent> expected = {
        LoadableListEvent::onScrollOnTop, LoadableListEvent::onScrollOffTop, LoadableListEvent::onReachTop,
        LoadableListEvent::onLeaveTop,    LoadableListEvent::onReachBottom,  LoadableListEvent::onLeaveBottom,
    };
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(list->inScreenElements().empty());
}

TEST(LoadableListConfigTest, DefaultsAndAnchorHeights) {
    nuvlo::runtime::ManualClock clock;
    auto config = std::make_shared<LoadableListConfig>();
    config->hasBelow = true;
    LoadableListController list(config, clock);  // no handler set: loads still start and end
    list.listAppeared();
    clock.runDue();
    list.loadingRowAppeared(LoadableListController::End::below);
    clock.advance(100ms);
    EXPECT_FALSE(list.isLoading(LoadableListController::End::below));

    struct Case {
        std::optional<UnitPoint> anchor;
        qreal top;
        qreal bottom;
    };
    const Case cases[] = {
        {std::nullopt, 20, 20}, {UnitPoint::center, 20, 20}, {UnitPoint::top, 20, 1}, {UnitPoint::bottom, 1, 20},
    };
    for (const Case& c : cases) {
        LoadableListConfig fresh;
        fresh.setAnchorHeight(20, c.anchor);
        EXPECT_EQ(fresh.anchorTopHeight, c.top);
        EXPECT_EQ(fresh.anchorBottomHeight, c.bottom);
    }
}

}  // namespace
}  // namespace orvane::ui
