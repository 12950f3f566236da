#pragma once

#include "NuvloCore/Date.h"
#include "OrvaneEssentials/RelativeDate.h"

namespace nuvlo::core {

// orvane::essentials::relativeText for a Date, seen at `now` (the injectable clock's current date where
// there is one).
inline std::string relativeText(Date date, std::span<const orvane::essentials::SpanUnit> units, orvane::essentials::SpanUnit limit,
                                const std::function<std::string(orvane::essentials::SpanUnit, std::int64_t)>& unitText,
                                const std::function<std::string()>& dateFormat, Date now = Date::now()) {
    return orvane::essentials::relativeText(date.secondsSince1970(), units, limit, unitText, dateFormat, now.secondsSince1970());
}

}  // namespace nuvlo::core