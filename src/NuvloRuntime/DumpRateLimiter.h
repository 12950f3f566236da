#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "NuvloRuntime/Clock.h"

namespace nuvlo::runtime {

// Decides which diagnostic dumps (a frame or event a peer sent that could not be read) are
// shown. A peer that sends malformed frames without pause must not flood the terminal or the
// log: the first `burst` dumps are shown, then at most one per `period`, each saying how many
// were held back before it, and each cut to kDumpTextLimit.
class DumpRateLimiter {
public:
    // A dump that long says what is wrong; the rest is the peer's to keep.
    static constexpr std::size_t kDumpTextLimit = 4 * 1024;

    explicit DumpRateLimiter(const Clock& clock, int burst = 5, Duration period = Duration(60'000))
        : clock_(clock), burst_(burst), period_(period) {}

    // Whether a dump may be shown now: the number of dumps held back since the last shown
    // one, or none when this one is held back too.
    std::optional<int> admit();

    // The dump as it may be shown: redacted, cut to `limit`, and followed by how many were held
    // back before it when any were.
    static std::string shown(std::string_view dump, int heldBack, std::size_t limit = kDumpTextLimit);

private:
    const Clock& clock_;
    int burst_;
    Duration period_;
    int printed_ = 0;
    int heldBack_ = 0;
    std::optional<Clock::TimePoint> lastPrinted_;
};

}  // namespace nuvlo::runtime
