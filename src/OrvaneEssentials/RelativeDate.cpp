/*
 * Turns the age of a date into short text and looks up the names and lengths of the units it uses.
 * One table holds each unit's name and seconds, and the lookups in both directions read it.
 * relativeText works in plain seconds: it rules out the "just now" and over-the-limit cases first,
 * then walks the caller's units upward, falling back to formatDate, which leaves patterns and time
 * zones to ICU.
 */
#include "OrvaneEssentials/RelativeDate.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace orvane::essentials {

namespace {

struct UnitInfo {
    SpanUnit unit;
    std::string_view rawValue;
    double seconds;
};

// A unit added to SpanUnit needs a row here too: infoOf throws std::invalid_argument for a unit it
// cannot find.
constexpr UnitInfo kUnits[] = {
    {SpanUnit::second, "second", 1},      {SpanUnit::minute, "minute", 60},
    {SpanUnit::hour, "hour", 3600},       {SpanUnit::day, "day", 86400},
    {SpanUnit::week, "week", 604800},     {SpanUnit::year, "year", 31536000},
};

const UnitInfo& infoOf(SpanUnit unit) {
    for (const auto& info : kUnits) {
        if (info.unit == unit) return info;
    }
    throw std::invalid_argument("unknown span unit");
}

std::string digits(double whole) {
    // Counts far beyond any date are clamped rather than overflowing the conversion.
    const double truncated = std::trunc(whole);
    // The threshold sits just below 2^63 (about 9.223e18), because converting a double outside the
    // int64_t range is undefined behaviour.
    const auto count = truncated >= 9.2e18 ? INT64_MAX : static_cast<std::int64_t>(truncated);
    return std::to_string(count);
}

}  // namespace

std::string_view rawValue(SpanUnit unit) { return infoOf(unit).rawValue; }

std::optional<SpanUnit> spanUnitFromRawValue(std::string_view text) {
    for (const auto& info : kUnits) {
        if (info.rawValue == text) return info.unit;
    }
    return std::nullopt;
}

double secondsOf(SpanUnit unit) { return infoOf(unit).seconds; }

std::string formatDate(double secondsSince1970, std::string_view pattern, std::string_view timeZoneID) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
        icu::Locale("en_US_POSIX"), status);
    // When ICU reports a failure setting up the formatter, the caller gets an empty string, not an
    // exception.
    if (U_FAILURE(status)) return {};
    if (!timeZoneID.empty()) {
        // The formatter takes ownership of the zone. ICU answers an ID it does not know with a
        // zone that behaves like GMT, so a misspelt name shows GMT times without an error.
        formatter.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
            icu::StringPiece(timeZoneID.data(), static_cast<int32_t>(timeZoneID.size())))));
    }
    icu::UnicodeString formatted;
    // ICU dates count milliseconds since 1970, hence the factor.
    formatter.format(secondsSince1970 * 1000.0, formatted);
    std::string result;
    formatted.toUTF8String(result);
    return result;
}

std::string relativeText(double dateSeconds, std::span<const SpanUnit> units, SpanUnit limit,
                         const std::function<std::string(SpanUnit, std::int64_t)>& unitText,
                         const std::function<std::string()>& dateFormat, double nowSeconds) {
    const std::string pattern = dateFormat();
    const auto formatted = [&] { return formatDate(dateSeconds, pattern); };
    const double elapsed = nowSeconds - dateSeconds;
    // Must come before the next line, since front() on an empty span is undefined.
    if (units.empty()) return formatted();
    // Exactly one unit still counts as "just now": with minute first, 60 s does and 61 s does not.
    // Past this line elapsed is positive.
    if (elapsed / secondsOf(units.front()) <= 1) return "just now";
    // The limit itself is still relative: with a limit of day, 86400 s passes on and 86401 s gives
    // the date.
    if (elapsed > secondsOf(limit)) return formatted();
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (i + 1 == units.size()) return formatted();
        const double count = elapsed / secondsOf(units[i]);
        // With minute, hour, day and 5400 s, minute is skipped because 5400 / 3600 = 1.5, then
        // hour is taken because 5400 / 86400 is below 1, giving "1" and the hour text. At exactly
        // 3600 s the ratio is 1, so the count is 60 minutes.
        if (elapsed / secondsOf(units[i + 1]) <= 1) {
            const double whole = std::trunc(count);
            return digits(whole) + unitText(units[i], static_cast<std::int64_t>(std::min(whole, 9.2e18)));
        }
    }
    return formatted();
}

}  // namespace orvane::essentials
