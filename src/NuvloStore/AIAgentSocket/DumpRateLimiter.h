#pragma once

#include <optional>

#include "NuvloRuntime/Clock.h"

namespace nuvlo::store {

// Decides which diagnostic dumps reach standard output. A server that sends malformed events
// without pause must not flood the terminal: the first `burst` dumps are printed, then at most
// one per `period`, each saying how many were held back before it.
class DumpRateLimiter {
public:
    explicit DumpRateLimiter(runtime::Clock& clock, int burst = 5, runtime::Duration period = runtime::Duration(60'000))
        : clock_(clock), burst_(burst), period_(period) {}

    // Whether a dump may be printed now: the number of dumps held back since the last printed
    // one, or none when this one is held back too.
    std::optional<int> admit();

private:
    runtime::Clock& clock_;
    int burst_;
    runtime::Duration period_;
    int printed_ = 0;
    int heldBack_ = 0;
    std::optional<runtime::Clock::TimePoint> lastPrinted_;
};

}  // namespace nuvlo::store
