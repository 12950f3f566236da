#include "Nuvlo_Capture/AISession/ThumbnailBudget.h"

#include <utility>

namespace nuvlo::capture {

void ThumbnailBudget::drawn(const void* holder, std::size_t bytes, std::function<void()> drop) {
    forget(holder);
    entries_.push_front(Entry{holder, bytes, std::move(drop)});
    index_[holder] = entries_.begin();
    bytes_ += bytes;
    while (bytes_ > capacity_ && entries_.size() > 1) {
        Entry oldest = std::move(entries_.back());
        entries_.pop_back();
        index_.erase(oldest.holder);
        bytes_ -= oldest.bytes;
        // Out of the budget first: dropping may draw or forget again.
        oldest.drop();
    }
}

void ThumbnailBudget::forget(const void* holder) {
    const auto found = index_.find(holder);
    if (found == index_.end()) return;
    bytes_ -= found->second->bytes;
    entries_.erase(found->second);
    index_.erase(found);
}

ThumbnailBudget& thumbnailBudget() {
    static ThumbnailBudget budget;
    return budget;
}

}  // namespace nuvlo::capture
