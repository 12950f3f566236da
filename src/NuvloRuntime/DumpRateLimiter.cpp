#include "NuvloRuntime/DumpRateLimiter.h"

#include <utility>

#include "NuvloRuntime/Redaction.h"

namespace nuvlo::runtime {

std::optional<int> DumpRateLimiter::admit() {
    const auto now = clock_.now();
    if (printed_ >= burst_ && lastPrinted_ && now - *lastPrinted_ < period_) {
        ++heldBack_;
        return std::nullopt;
    }
    ++printed_;
    lastPrinted_ = now;
    return std::exchange(heldBack_, 0);
}

std::string DumpRateLimiter::shown(std::string_view dump, int heldBack, std::size_t limit) {
    std::string text = redactForLog(dump, limit);
    if (heldBack > 0) {
        const bool endsLine = !text.empty() && text.back() == '\n';
        if (!endsLine) text += ' ';
        text += "(" + std::to_string(heldBack) + " similar errors not shown)";
        if (endsLine) text += '\n';
    }
    return text;
}

}  // namespace nuvlo::runtime
