/*
 * Drives the limiter with a clock that moves when told to, so long periods pass at once and their
 * ends can be tested to a single tick. An admitted dump returns how many were held back before it,
 * a refused one returns nullopt. With a callback, the limiter also reports that number when a
 * period ends or when it is destroyed. The text of an admitted dump is tested apart, without a
 * clock.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "NuvloRuntime/ManualClock.h"
#include "NuvloRuntime/DumpRateLimiter.h"

namespace {

using nuvlo::runtime::Duration;
using nuvlo::runtime::ManualClock;
using nuvlo::runtime::DumpRateLimiter;

TEST(DumpRateLimiter, PrintsABurstThenOnePerPeriodCountingWhatItHeldBack) {
    ManualClock clock;
    DumpRateLimiter limiter(clock, 3, Duration(60'000));
    std::vector<std::optional<int>> seen;
    for (int i = 0; i < 1000; ++i) seen.push_back(limiter.admit());
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[2], 0);
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const auto& s) { return s.has_value(); }), 3);

    clock.advance(Duration(59'999));
    EXPECT_EQ(limiter.admit(), std::nullopt);
    clock.advance(Duration(1));
    EXPECT_EQ(limiter.admit(), 998);  // 997 of the flood and the one just before
    EXPECT_EQ(limiter.admit(), std::nullopt);
}

TEST(DumpRateLimiter, AFloodThatStopsIsSummedUpWhenItsPeriodEnds) {
    ManualClock clock;
    std::vector<int> summaries;
    DumpRateLimiter limiter(clock, 2, Duration(10'000), [&](int heldBack) { summaries.push_back(heldBack); });
    int shown = 0;
    // Two of the 500 are admitted, which leaves the 498 that the summary reports.
    for (int i = 0; i < 500; ++i) shown += limiter.admit().has_value() ? 1 : 0;
    EXPECT_EQ(shown, 2);
    clock.advance(Duration(9'999));
    EXPECT_TRUE(summaries.empty());
    clock.advance(Duration(1));
    EXPECT_EQ(summaries, std::vector<int>{498});

    // A flood that goes on: the summary took the period's line, the next line waits a period.
    EXPECT_EQ(limiter.admit(), std::nullopt);
    // One refused call since the last summary, so this one reports 1.
    clock.advance(Duration(10'000));
    EXPECT_EQ(summaries, (std::vector<int>{498, 1}));
    clock.advance(Duration(60'000));
    EXPECT_EQ(summaries.size(), 2u);  // nothing held back, nothing said
    // The quiet time has freed the limiter again, with nothing left to report.
    EXPECT_EQ(limiter.admit(), 0);

    // Lines held back when the limiter ends (its connection closed) are counted then.
    {
        DumpRateLimiter ending(clock, 1, Duration(10'000), [&](int heldBack) { summaries.push_back(heldBack); });
        // One admitted, six refused; the destructor reports them at the closing brace, without the
        // clock moving.
        for (int i = 0; i < 7; ++i) ending.admit();
    }
    EXPECT_EQ(summaries.back(), 6);
}

TEST(DumpRateLimiter, ShowsADumpRedactedCutAndWithWhatWasHeldBack) {
    EXPECT_EQ(DumpRateLimiter::shown(R"({"token":"S"})", 0), R"({"token":"<redacted>"})");
    EXPECT_EQ(DumpRateLimiter::shown("bad frame", 3), "bad frame (3 similar errors not shown)");
    // A dump ending in a newline keeps it, and the note gets a line of its own.
    EXPECT_EQ(DumpRateLimiter::shown("error\n", 2), "error\n(2 similar errors not shown)\n");
    const std::string shown = DumpRateLimiter::shown(std::string(30'000, 'x'), 0);
    EXPECT_EQ(shown, std::string(DumpRateLimiter::kDumpTextLimit, 'x') + " [" +
                         std::to_string(30'000 - DumpRateLimiter::kDumpTextLimit) + " bytes cut]");
}

}  // namespace
