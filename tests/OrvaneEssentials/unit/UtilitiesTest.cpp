/*
 * Exercises relative dates, file sizes, URL trimming, bundle data, errors, haptics and the
 * pasteboard. The date tests pass the current time in and take text through callbacks, so they
 * don't depend on the clock. File tests work in the temporary directory under names carrying the
 * process id, which keeps parallel runs apart. The resource directory and the shared haptics and
 * pasteboard instances are process-wide, so each test that uses one sets it first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "NuvloDeployment.h"
#include "OrvaneEssentials/Bundle.h"
#include "OrvaneEssentials/DomainError.h"
#include "OrvaneEssentials/UnexpectedError.h"
#include "OrvaneEssentials/FileSize.h"
#include "OrvaneEssentials/HapticsCenter.h"
#include "OrvaneEssentials/PasteboardHelper.h"
#include "OrvaneEssentials/RelativeDate.h"
#include "OrvaneEssentials/URLHelpers.h"

namespace {

using namespace orvane::essentials;
namespace fs = std::filesystem;

// Returns only the first letter of the unit's raw value and ignores the count, because
// relativeText puts the number in front itself: 90 seconds gives 1 and "m", hence "1m".
std::string unitLetter(SpanUnit unit, std::int64_t) { return std::string(1, rawValue(unit)[0]); }

TEST(RelativeDate, Table) {
    // This instant falls in November 2023, and so does the one two days earlier, so rows that end
    // in a formatted date read "2023" in any time zone.
    constexpr double now = 1'700'000'000;
    const std::vector<SpanUnit> standard{SpanUnit::second, SpanUnit::minute, SpanUnit::hour, SpanUnit::day};
    const std::vector<SpanUnit> secondsAndMinutes{SpanUnit::second, SpanUnit::minute};
    const std::vector<SpanUnit> minutesAndHours{SpanUnit::minute, SpanUnit::hour};
    struct Row {
        const char* name;
        double ago;
        // Points at one of the vectors above, which must outlive the rows.
        const std::vector<SpanUnit>* units;
        SpanUnit limit;
        const char* expected;  // nullptr: the formatted date
    };
    const std::vector<SpanUnit> none;
    // Boundaries belong to the smaller step: exactly 1 second is still "just now" and exactly 60
    // seconds is "60s", not "1m". Counts are cut, not rounded, so 59.9 gives "59s". Two days is
    // 172800 seconds, past the one-day limit of 86400, and yields the date. The last row shows
    // that "just now" wins even when 30 seconds exceeds a one-second limit.
    const std::vector<Row> rows{
        {"half a second", 0.5, &standard, SpanUnit::day, "just now"},
        {"the future", -100, &standard, SpanUnit::day, "just now"},
        {"exactly one second", 1, &standard, SpanUnit::day, "just now"},
        {"90 seconds", 90, &standard, SpanUnit::day, "1m"},
        {"exactly 60 seconds", 60, &standard, SpanUnit::day, "60s"},
        {"59.9 seconds", 59.9, &standard, SpanUnit::day, "59s"},
        {"5 hours", 5 * 3600 + 10, &standard, SpanUnit::day, "5h"},
        {"2 days, beyond the limit", 2 * 86400, &standard, SpanUnit::day, nullptr},
        {"no units", 1, &none, SpanUnit::day, nullptr},
        {"last unit still counts", 3 * 3600, &secondsAndMinutes, SpanUnit::day, nullptr},
        {"just now before the limit", 30, &minutesAndHours, SpanUnit::second, "just now"},
    };
    for (const auto& row : rows) {
        int formatCalls = 0;
        const std::string text = relativeText(
            now - row.ago, *row.units, row.limit, unitLetter,
            [&] {
                ++formatCalls;
                return "yyyy";
            },
            now);
        EXPECT_EQ(text, row.expected ? row.expected : "2023") << row.name;
        // The format callback runs exactly once per call, even for rows whose text doesn't use the
        // date.
        EXPECT_EQ(formatCalls, 1) << row.name;
    }
}

TEST(RelativeDate, UnitTextGetsTheWholeCountAndFormattingIgnoresTheProcessLocale) {
    std::vector<std::int64_t> counts;
    const std::vector<SpanUnit> units{SpanUnit::minute, SpanUnit::hour};
    // The moment is 0 and now is 150, so 150 / 60 = 2.5 is passed on as the whole count 2; the
    // hour is not reached.
    const auto text = relativeText(
        0, units, SpanUnit::day,
        [&](SpanUnit, std::int64_t count) {
            counts.push_back(count);
            return " minutes ago";
        },
        [] { return "yyyy"; }, 150);
    EXPECT_EQ(text, "2 minutes ago");
    EXPECT_EQ(counts, std::vector<std::int64_t>{2});
    // The zone is given explicitly, so the epoch reads as midnight on a Thursday wherever the test
    // runs.
    EXPECT_EQ(formatDate(0, "yyyy-MM-dd HH:mm EEE MMM a", "UTC"), "1970-01-01 00:00 Thu Jan AM");
    EXPECT_EQ(spanUnitFromRawValue("week"), SpanUnit::week);
    EXPECT_EQ(spanUnitFromRawValue("month"), std::nullopt);
    EXPECT_EQ(secondsOf(SpanUnit::year), 31536000);
}

TEST(FileSize, Texts) {
    // The step to MB comes only above 1048576 bytes, which is why that exact size reads "1024.0KB"
    // and one byte more "1.0MB". 1075 / 1024 is about 1.05 and shows as 1.0.
    const std::vector<std::pair<std::int64_t, std::string>> rows{
        {0, "0.0KB"},        {1536, "1.5KB"},        {1075, "1.0KB"},
        {1048576, "1024.0KB"}, {1048577, "1.0MB"},   {5 * 1048576 + 524288, "5.5MB"},
    };
    for (const auto& [count, expected] : rows) EXPECT_EQ(fileSizeString(count), expected) << count;
    // The bit unit changes the suffix only; the number is not multiplied by eight.
    EXPECT_EQ(fileSizeString(1536, FileSizeUnit::bit), "1.5Kb");
}

TEST(FileSize, OfAFileOnDisk) {
    const fs::path path = fs::temp_directory_path() / ("nuvlo-size-" + std::to_string(::getpid()));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its size is read.
    std::ofstream(path) << "12345";
    EXPECT_EQ(fileSize(path), 5);
    fs::remove(path);
    EXPECT_EQ(fileSize(path), std::nullopt);
}

TEST(URLHelpers, WithoutQuery) {
    // Everything from the first question mark on goes, including a fragment behind it. A fragment
    // without a query stays, and a string that starts with the question mark comes back whole.
    const std::vector<std::pair<std::string, std::string>> rows{
        {"https://h/p/file.png?X-Amz-Signature=abc#frag", "https://h/p/file.png"},
        {"https://h/p?a=1?b=2", "https://h/p"},
        {"https://h/p#frag", "https://h/p#frag"},
        {"https://h/p", "https://h/p"},
        {"?only=query", "?only=query"},
    };
    for (const auto& [input, expected] : rows) EXPECT_EQ(withoutQuery(input), expected) << input;
}

TEST(Bundle, VersionsAndResources) {
    EXPECT_EQ(bundleVersion(), nuvlo::deployment::applicationVersion);
    EXPECT_EQ(bundleShortVersion(), nuvlo::deployment::applicationVersion);
    // The deployment's product name (an empty one would give nothing).
    EXPECT_EQ(bundleDisplayName(), std::optional<std::string>(nuvlo::deployment::productName));
    EXPECT_FALSE(bundleDisplayName()->empty());

    const fs::path folder = fs::temp_directory_path() / ("nuvlo-resources-" + std::to_string(::getpid()));
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "agents.json") << "[]";
    setResourceDirectory(folder);
    EXPECT_EQ(resourceDirectory(), folder);
    EXPECT_EQ(resourcePath("agents.json"), folder / "agents.json");
    EXPECT_EQ(resourcePath("missing.json"), std::nullopt);
    // The folder exists, but only a file counts as a resource.
    EXPECT_EQ(resourcePath("sub"), std::nullopt);
    EXPECT_EQ(resourcePath("../agents.json"), std::nullopt);
    EXPECT_EQ(resourcePath(""), std::nullopt);
    fs::remove_all(folder);
}

TEST(Errors, UnexpectedAndDomainErrors) {
    // what() returns a C string, so the characters are compared rather than the pointers.
    EXPECT_STREQ(UnexpectedError().what(), "Unexpected");
    const DomainError cancelled = DomainError::userCancelled();
    EXPECT_EQ(cancelled.domain(), "NSCocoaErrorDomain");
    EXPECT_EQ(cancelled.code(), 3072);
    EXPECT_EQ(cancelled.description(), "Canceled by user");
}

// Linux has no haptics engine: a tap neither fails towards the caller nor writes anything
// (a platform would dump its engine errors to the standard output).
TEST(HapticsCenter, UnsupportedAndTapIsHarmless) {
    // Installs a fresh instance, and the null at the end removes it so that later tests don't
    // inherit it.
    HapticsCenter::setShared(std::make_shared<HapticsCenter>());
    auto& center = HapticsCenter::shared();
    EXPECT_EQ(&center, &HapticsCenter::shared());
    EXPECT_FALSE(center.isSupported());
    // Checked at compile time; the operand of noexcept is not evaluated, so no tap happens here.
    static_assert(noexcept(center.playTransient()));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Both taps run while the two output streams are captured, and reading each capture below also
    // ends it.
    center.playTransient();
    center.playTransient();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(center.isSupported());
    HapticsCenter::setShared(nullptr);
}

// Stands in for a real pasteboard and keeps each text as its own string, since the view passed to
// copy need not outlive the call.
class RecordingPasteboard final : public PasteboardHelper {
public:
    void copy(std::string_view text) override { copied.emplace_back(text); }
    std::vector<std::string> copied;
};

TEST(PasteboardHelper, SharedInstanceIsReplaceable) {
    PasteboardHelper::setShared(nullptr);
    // With no instance installed, shared() throws instead of returning a reference to nothing.
    EXPECT_THROW(PasteboardHelper::shared(), std::logic_error);
    auto recording = std::make_shared<RecordingPasteboard>();
    // The test keeps its own pointer to the recorder, so it can read what arrived through the
    // shared access point.
    PasteboardHelper::setShared(recording);
    PasteboardHelper::shared().copy("hello");
    EXPECT_EQ(recording->copied, std::vector<std::string>{"hello"});
    PasteboardHelper::setShared(nullptr);
}

}  // namespace
