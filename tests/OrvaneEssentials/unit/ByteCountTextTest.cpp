#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OrvaneEssentials/ByteCountText.h"

namespace {

using namespace orvane::essentials;

TEST(ByteCountText, Table) {
    struct Row {
        std::uint64_t count;
        ByteCountUnits allowed;
        std::string text;
    };
    constexpr auto all = ByteCountUnits::all;
    const Row rows[] = {
        {0, all, "Zero KB"},
        {1, all, "1 byte"},
        {2, all, "2 bytes"},
        {999, all, "999 bytes"},
        {1000, all, "1 KB"},
        {1499, all, "1 KB"},
        {1500, all, "2 KB"},
        {999'499, all, "999 KB"},
        {999'500, all, "1 MB"},  // 999.5 KB rounds to 1000 KB: the next unit takes over
        {1'000'000, all, "1 MB"},
        {1'500'000, all, "1.5 MB"},
        {12'345'678, all, "12.3 MB"},
        {1'000'000'000, all, "1 GB"},
        {1'234'567'890, all, "1.23 GB"},
        {1'200'000'000, all, "1.2 GB"},
        {5'000'000'000'000, all, "5 TB"},
        {2'500'000'000'000'000, all, "2.5 PB"},
        {3'000'000'000'000'000'000u, all, "3,000 PB"},  // beyond the largest unit: grouped
        {1'234'567, ByteCountUnits::bytes, "1,234,567 bytes"},
        {0, ByteCountUnits::bytes, "Zero bytes"},
        {0, ByteCountUnits::megabytes, "Zero MB"},
        {2'500'000, ByteCountUnits::kilobytes, "2,500 KB"},
        {999, ByteCountUnits::bytes | ByteCountUnits::gigabytes, "999 bytes"},
        {1'500'000, static_cast<ByteCountUnits>(0), "1.5 MB"},  // no unit given: all of them
    };
    for (const auto& row : rows) {
        EXPECT_EQ(byteCountText(row.count, row.allowed), row.text)
            << row.count << " with units " << static_cast<unsigned>(row.allowed);
    }
}

TEST(ByteCountText, SizeTextOfDataCountsItsBytes) {
    EXPECT_EQ(sizeText(std::string_view()), "Zero KB");
    EXPECT_EQ(sizeText(std::string(1500, 'x')), "2 KB");
    const std::vector<std::uint8_t> bytes(2'000'000, 0);
    EXPECT_EQ(sizeText(bytes), "2 MB");
    EXPECT_EQ(sizeText(bytes, ByteCountUnits::kilobytes), "2,000 KB");
}

}  // namespace
