#pragma once

#include "NuvloCore/Date.h"
#include "OrvaneEssentials/RelativeDate.h"

namespace nuvlo {

// orvane::relativeText for a Date, seen at `now` (the injectable clock's current date where
// there is one).
inline std::string relativeText(Date date, std::span<const orvane::SpanUnit> units, orvane::SpanUnit limit,
                                const std::function<std::string(orvane::SpanUnit, std::int64_t)>& unitText,
                                const std::function<std::string()>& dateFormat, Date now = Date::now()) {
    return orvane::relativeText(date.secondsSince1970(), units, limit, unitText, dateFormat, now.secondsSince1970());
}

}  // namespace nuvlo
