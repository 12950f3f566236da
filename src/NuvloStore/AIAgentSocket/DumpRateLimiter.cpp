/*
 * Admits a dump while the burst lasts or once a period has passed since the last printed one;
 * held-back dumps do not extend that wait.
 */
#include "NuvloStore/AIAgentSocket/DumpRateLimiter.h"

#include <utility>

namespace nuvlo::store {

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

}  // namespace nuvlo::store
