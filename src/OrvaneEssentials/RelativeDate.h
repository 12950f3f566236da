#pragma once

// "just now", "5m", or a formatted date: how long ago a date was.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane::essentials {

enum class SpanUnit { second, minute, hour, day, week, year };

inline constexpr SpanUnit kAllSpanUnits[] = {SpanUnit::second, SpanUnit::minute, SpanUnit::hour,
                                             SpanUnit::day,    SpanUnit::week,   SpanUnit::year};

std::string_view rawValue(SpanUnit unit);
std::optional<SpanUnit> spanUnitFromRawValue(std::string_view text);
// 1, 60, 3600, 86400, 604800, 31536000 (a year of 365 days).
double secondsOf(SpanUnit unit);

// The text for a date `dateSeconds` (seconds since 1970) seen at `nowSeconds`:
// - no units: the date formatted with the pattern `dateFormat` returns (ICU pattern syntax,
//   locale en_US_POSIX, the current time zone);
// - "just now" when less than one first unit has passed (also for dates in the future);
// - the formatted date beyond the limit unit;
// - else the count of the largest unit of `units` (smallest first) that fits more than once
//   while the next unit does not, as its digits followed directly by unitText(unit, count);
//   the formatted date when that would be the last unit of the list.
// `dateFormat` is called once, first.
std::string relativeText(double dateSeconds, std::span<const SpanUnit> units, SpanUnit limit,
                         const std::function<std::string(SpanUnit, std::int64_t)>& unitText,
                         const std::function<std::string()>& dateFormat, double nowSeconds);

// The date formatted with an ICU pattern, locale en_US_POSIX, in the current time zone (or the
// zone named, for instance "UTC").
std::string formatDate(double secondsSince1970, std::string_view pattern, std::string_view timeZoneID = {});

}  // namespace orvane::essentials