#include "OrvaneEssentials/PasteboardHelper.h"

#include <mutex>
#include <stdexcept>

namespace orvane::essentials {

namespace {

std::mutex sharedMutex;
std::shared_ptr<PasteboardHelper> sharedHelper;

}  // namespace

PasteboardHelper& PasteboardHelper::shared() {
    std::lock_guard lock(sharedMutex);
    if (!sharedHelper) throw std::logic_error("No clipboard has been installed (PasteboardHelper::setShared).");
    return *sharedHelper;
}

void PasteboardHelper::setShared(std::shared_ptr<PasteboardHelper> helper) {
    std::lock_guard lock(sharedMutex);
    sharedHelper = std::move(helper);
}

}  // namespace orvane::essentials