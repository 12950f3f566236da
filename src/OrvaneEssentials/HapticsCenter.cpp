#include "OrvaneEssentials/HapticsCenter.h"

namespace orvane::essentials {

HapticsCenter& HapticsCenter::shared() {
    static HapticsCenter center;
    return center;
}

}  // namespace orvane::essentials