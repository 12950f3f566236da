/*
 * Checks how dates are written as JSON numbers, with or without fractions. The choice is held by
 * nested scope objects, and leaving a scope restores the setting that was in force before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "NuvloCore/Coding/JSONCoding.h"

namespace {

using namespace nuvlo::core::coding;
using nuvlo::runtime::Date;

TEST(DateEncoding, KeepsFractionsUnlessWholeSecondsAreAskedFor) {
    EXPECT_EQ(encodeJSON(Date::fromSecondsSince1970(2.5)), "2.5");
    struct Case {
        double seconds;
        const char* json;
    };
    // Fractions are cut off towards zero, not rounded: 2.9 gives 2 and -2.9 gives -2.
    const Case cases[] = {{2.9, "2"}, {-2.9, "-2"}, {1, "1"}, {0, "0"}, {1700000000.999, "1700000000"}};
    {
        DateEncodingScope scope(DateEncoding::wholeSecondsSince1970);
        for (const auto& c : cases) EXPECT_EQ(encodeJSON(Date::fromSecondsSince1970(c.seconds)), c.json) << c.seconds;
        {
            DateEncodingScope inner(DateEncoding::secondsSince1970);
            EXPECT_EQ(encodeJSON(Date::fromSecondsSince1970(2.5)), "2.5");
        }
        EXPECT_EQ(encodeJSON(Date::fromSecondsSince1970(2.5)), "2");
    }
    EXPECT_EQ(currentDateEncoding(), DateEncoding::secondsSince1970);
}

TEST(DateEncoding, WholeSecondsRefuseDatesWithoutAnIntegerForm) {
    DateEncodingScope scope(DateEncoding::wholeSecondsSince1970);
    // Infinity and NaN have no integer value, and 1e19 lies beyond the 64-bit limit of about
    // 9.22e18, so encoding throws.
    for (double seconds : {std::numeric_limits<double>::infinity(), std::nan(""), 1e19, -1e19}) {
        EXPECT_THROW(encodeJSON(Date::fromSecondsSince1970(seconds)), EncodingError) << seconds;
    }
}

}  // namespace
