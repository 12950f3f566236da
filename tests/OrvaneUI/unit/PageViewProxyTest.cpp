#include <gtest/gtest.h>

#include "OrvaneUI/Style/KitSupport.h"

namespace {

using namespace orvane::ui;

TEST(PageViewProxy, PagingStaysWithinThePages) {
    enum class Step { prev, next };
    const struct {
        int count;
        int current;
        Step step;
        int after;
        bool hasPrev, hasNext;  // before the step
    } cases[] = {
        {0, 0, Step::next, 0, false, false},  {0, 0, Step::prev, 0, false, false},
        {1, 0, Step::next, 0, false, false},  {1, 0, Step::prev, 0, false, false},
        {4, 0, Step::prev, 0, false, true},   {4, 0, Step::next, 1, false, true},
        {4, 2, Step::prev, 1, true, true},    {4, 3, Step::next, 3, true, false},
        {4, 3, Step::prev, 2, true, false},
        // A direct write past the end is taken; paging back walks one page at a time.
        {4, 6, Step::next, 6, true, false},   {4, 6, Step::prev, 5, true, false},
    };
    for (const auto& c : cases) {
        PageViewProxy proxy;
        int changes = 0;
        QObject::connect(&proxy, &PageViewProxy::currentPageChanged, [&] { ++changes; });
        proxy.setPagesCount(c.count);
        proxy.setCurrentPage(c.current);
        EXPECT_EQ(proxy.hasPrev(), c.hasPrev) << c.count << "/" << c.current;
        EXPECT_EQ(proxy.hasNext(), c.hasNext) << c.count << "/" << c.current;
        changes = 0;
        if (c.step == Step::prev) {
            proxy.togglePrev(PageAnimation{});
        } else {
            proxy.toggleNext(PageAnimation{});
        }
        EXPECT_EQ(proxy.currentPage(), c.after) << c.count << "/" << c.current;
        EXPECT_EQ(changes, c.after == c.current ? 0 : 1) << "a step that goes nowhere changes nothing";
    }
}

TEST(PageViewProxy, RemembersHowTheLastChangeWasAnimated) {
    PageViewProxy proxy;
    proxy.setPagesCount(3);
    proxy.toggleNext(PageAnimation{std::chrono::milliseconds(200), TimingCurve::linear});
    ASSERT_TRUE(proxy.lastAnimation());
    EXPECT_EQ(proxy.lastAnimation()->duration, std::chrono::milliseconds(200));
    proxy.toggleNext();
    EXPECT_FALSE(proxy.lastAnimation());
}

}  // namespace
