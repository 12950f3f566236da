#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>  // before Clock.h: TimerHandle.h uses std::exchange

#include "NuvloRuntime/Clock.h"

namespace nuvlo::runtime {

// Decides which of the lines a peer can cause (a frame or event it sent that could not be read,
// a frame of a kind nobody takes) are shown. A peer that sends such frames without pause must
// not flood the terminal or the log: the first `burst` lines are shown, then at most one per
// `period`, each saying how many were held back before it, and each cut to kDumpTextLimit.
// With a summary writer, lines still held back when their period ends, or when the limiter
// ends, are counted in one summary line then, so a flood that stops is never left untold.
class DumpRateLimiter {
public:
    // A dump that long says what is wrong; the rest is the peer's to keep.
    static constexpr std::size_t kDumpTextLimit = 4 * 1024;

    // Receives the number of lines held back since the last shown one. It may run in the
    // limiter's destructor, so it must not reach the limiter's owner.
    using Summary = std::function<void(int heldBack)>;

    explicit DumpRateLimiter(Clock& clock, int burst = 5, Duration period = Duration(60'000), Summary summary = {})
        : clock_(clock), burst_(burst), period_(period), summary_(std::move(summary)) {}
    DumpRateLimiter(Clock& clock, Summary summary) : DumpRateLimiter(clock, 5, Duration(60'000), std::move(summary)) {}
    ~DumpRateLimiter();
    DumpRateLimiter(const DumpRateLimiter&) = delete;
    DumpRateLimiter& operator=(const DumpRateLimiter&) = delete;

    // Whether a line may be shown now: the number of lines held back since the last shown
    // one, or none when this one is held back too.
    std::optional<int> admit();

    // The dump as it may be shown: redacted, cut to `limit`, and followed by how many were held
    // back before it when any were.
    static std::string shown(std::string_view dump, int heldBack, std::size_t limit = kDumpTextLimit);
    // "(N similar errors not shown)", or of other lines than errors.
    static std::string heldBackText(int heldBack, std::string_view lines = "errors");

private:
    void armSummary();

    Clock& clock_;
    int burst_;
    Duration period_;
    Summary summary_;
    int printed_ = 0;
    int heldBack_ = 0;
    std::optional<Clock::TimePoint> lastPrinted_;
    TimerHandle summaryTimer_;
    bool summaryArmed_ = false;
};

}  // namespace nuvlo::runtime
