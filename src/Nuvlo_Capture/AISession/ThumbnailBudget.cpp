#include "Nuvlo_Capture/AISession/ThumbnailBudget.h"

#include <utility>
#include <vector>

#include "Nuvlo_Capture/Program/ProcessSettings.h"
#include "Platform/Runtime/SystemClock.h"

namespace nuvlo::capture {

void ThumbnailBudget::drawn(const void* holder, std::size_t bytes, std::function<void()> drop, std::function<bool()> onScreen) {
    forget(holder);
    entries_.push_front(Entry{holder, bytes, std::move(drop), std::move(onScreen)});
    index_[holder] = entries_.begin();
    bytes_ += bytes;
    while (bytes_ > capacity_ && entries_.size() > 1) dropEntry(std::prev(entries_.end()));
    lastDrawn_ = clock().now();
    if (!restTimer_) awaitRest(dropOffScreenAfter_);
}

runtime::Clock& ThumbnailBudget::clock() const { return clock_ ? *clock_ : platform::systemClock(); }

// One timer for the whole rest rather than one per drawing: views are drawn at every frame of a
// scroll.
void ThumbnailBudget::awaitRest(runtime::Duration wait) {
    restTimer_ = clock().schedule(wait, [this] {
        restTimer_ = {};
        const auto rested = std::chrono::duration_cast<runtime::Duration>(clock().now() - lastDrawn_);
        if (rested < dropOffScreenAfter_) {
            awaitRest(dropOffScreenAfter_ - rested);
        } else if (dropOffScreen()) {
            // What the copies took lies amid the heap, where only a trim gives it back.
            giveFreeHeapBack();
        }
    });
}

void ThumbnailBudget::forget(const void* holder) {
    const auto found = index_.find(holder);
    if (found == index_.end()) return;
    bytes_ -= found->second->bytes;
    entries_.erase(found->second);
    index_.erase(found);
}

bool ThumbnailBudget::dropOffScreen() {
    // Asked first, dropped after: a holder dropping its copies may draw or forget again.
    std::vector<const void*> offScreen;
    for (const Entry& entry : entries_) {
        if (!entry.onScreen || !entry.onScreen()) offScreen.push_back(entry.holder);
    }
    bool dropped = false;
    for (const void* holder : offScreen) {
        if (const auto found = index_.find(holder); found != index_.end()) {
            dropped = dropped || found->second->bytes > 0;
            dropEntry(found->second);
        }
    }
    return dropped;
}

void ThumbnailBudget::dropEntry(Entries::iterator entry) {
    Entry dropped = std::move(*entry);
    entries_.erase(entry);
    index_.erase(dropped.holder);
    bytes_ -= dropped.bytes;
    dropped.drop();
}

ThumbnailBudget& thumbnailBudget() {
    // The views are last drawn some seconds after a capture's notification (its reply arrives,
    // its picture loads; longer on a busy machine): resting half a minute, the copies off screen
    // are gone before the capture queue's idle release a minute after the last capture.
    static ThumbnailBudget budget(std::size_t{8} << 20, nullptr, std::chrono::seconds(30));
    return budget;
}

}  // namespace nuvlo::capture
