#include "OrvaneEssentials/HapticsCenter.h"

namespace orvane {

HapticsCenter& HapticsCenter::shared() {
    static HapticsCenter center;
    return center;
}

}  // namespace orvane
