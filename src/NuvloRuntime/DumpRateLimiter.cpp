#include "NuvloRuntime/DumpRateLimiter.h"

#include <utility>

#include "NuvloRuntime/Redaction.h"

namespace nuvlo::runtime {

DumpRateLimiter::~DumpRateLimiter() {
    summaryTimer_.cancel();
    if (summary_ && heldBack_ > 0) summary_(heldBack_);
}

std::optional<int> DumpRateLimiter::admit() {
    const auto now = clock_.now();
    if (printed_ >= burst_ && lastPrinted_ && now - *lastPrinted_ < period_) {
        ++heldBack_;
        armSummary();
        return std::nullopt;
    }
    ++printed_;
    lastPrinted_ = now;
    return std::exchange(heldBack_, 0);
}

// Due when the next line would be shown anyway. The summary takes that line's place, so a flood
// that goes on still gets one line a period.
void DumpRateLimiter::armSummary() {
    if (!summary_ || summaryArmed_) return;
    summaryArmed_ = true;
    const auto due = std::chrono::ceil<Duration>(*lastPrinted_ + period_ - clock_.now());
    summaryTimer_ = clock_.schedule(due, [this] {
        summaryArmed_ = false;
        if (heldBack_ == 0) return;
        // The summary counts as a shown line: the next one waits its period.
        lastPrinted_ = clock_.now();
        const Summary summary = summary_;  // the writer may end this limiter
        summary(std::exchange(heldBack_, 0));
    });
}

std::string DumpRateLimiter::heldBackText(int heldBack, std::string_view lines) {
    return "(" + std::to_string(heldBack) + " similar " + std::string(lines) + " not shown)";
}

std::string DumpRateLimiter::shown(std::string_view dump, int heldBack, std::size_t limit) {
    std::string text = redactForLog(dump, limit);
    if (heldBack > 0) {
        const bool endsLine = !text.empty() && text.back() == '\n';
        if (!endsLine) text += ' ';
        text += heldBackText(heldBack);
        if (endsLine) text += '\n';
    }
    return text;
}

}  // namespace nuvlo::runtime
