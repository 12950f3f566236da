/*
 * Keeps the installed haptics center in one function-local slot that setShared fills and shared
 * reads, so installation has to come before the first use.
 */
#include "OrvaneEssentials/HapticsCenter.h"

#include "OrvaneEssentials/SharedInstance.h"

namespace orvane::essentials {

namespace {

SharedInstance<HapticsCenter>& slot() {
    static SharedInstance<HapticsCenter> instance("No haptics center has been installed (HapticsCenter::setShared).");
    return instance;
}

}  // namespace

HapticsCenter& HapticsCenter::shared() { return slot().get(); }

void HapticsCenter::setShared(std::shared_ptr<HapticsCenter> center) { slot().install(std::move(center)); }

}  // namespace orvane::essentials
