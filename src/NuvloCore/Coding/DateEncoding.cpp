/*
 * Encodes dates as JSON numbers in a form chosen per thread: a scope object installs its encoding
 * and puts the previous one back when destroyed, so nested scopes must end in reverse order.
 */
#include <cmath>

#include "NuvloCore/Coding/Coder.h"

namespace nuvlo::core::coding {

namespace {
thread_local DateEncoding activeDateEncoding = DateEncoding::secondsSince1970;
}

DateEncoding currentDateEncoding() noexcept { return activeDateEncoding; }

DateEncodingScope::DateEncodingScope(DateEncoding encoding) noexcept : previous_(activeDateEncoding) {
    activeDateEncoding = encoding;
}

DateEncodingScope::~DateEncodingScope() { activeDateEncoding = previous_; }

boost::json::value Coder<Date>::encode(const Date& value) {
    const double seconds = value.secondsSince1970();
    if (activeDateEncoding == DateEncoding::secondsSince1970) return Coder<double>::encode(seconds);
    // 2^63 is exactly representable; anything at or beyond it has no 64-bit whole-second form.
    constexpr double limit = 9223372036854775808.0;
    // The bounds are uneven: -2^63 itself fits a 64-bit integer and passes.
    if (!std::isfinite(seconds) || std::trunc(seconds) >= limit || std::trunc(seconds) < -limit) {
        throw EncodingError("Unable to encode a date outside the range of whole seconds.");
    }
    // Truncation goes toward zero: 1.9 becomes 1 and -1.9 becomes -1.
    return static_cast<std::int64_t>(std::trunc(seconds));
}

}  // namespace nuvlo::core::coding
