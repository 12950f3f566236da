/*
 * Keeps the installed clipboard helper in one function-local slot that setShared fills and shared
 * reads, so installation has to come before the first copy.
 */
#include "OrvaneEssentials/PasteboardHelper.h"

#include "OrvaneEssentials/SharedInstance.h"

namespace orvane::essentials {

namespace {

SharedInstance<PasteboardHelper>& slot() {
    static SharedInstance<PasteboardHelper> instance("No clipboard has been installed (PasteboardHelper::setShared).");
    return instance;
}

}  // namespace

PasteboardHelper& PasteboardHelper::shared() { return slot().get(); }

void PasteboardHelper::setShared(std::shared_ptr<PasteboardHelper> helper) { slot().install(std::move(helper)); }

}  // namespace orvane::essentials
