/*
 * Pairs a recency-ordered list with an index of iterators into it, and keeps bytes_ equal to the
 * sum of the entries' sizes.
 */
#include "Nuvlo_Capture/Posting/UploadedImageCache.h"

namespace nuvlo::capture {

void UploadedImageCache::insert(const QString& url, QImage image) {
    // Without this, a repeated URL would leave its old entry in the list, and trimming that one
    // later would erase the new entry's index.
    remove(url);
    const auto bytes = static_cast<std::size_t>(image.sizeInBytes());
    entries_.push_front({url, std::move(image), bytes});
    index_[url] = entries_.begin();
    bytes_ += bytes;
    trim();
}

std::optional<QImage> UploadedImageCache::find(const QString& url) {
    const auto found = index_.find(url);
    if (found == index_.end()) return std::nullopt;
    // Splicing moves the node without invalidating the iterator held in the index.
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->image;
}

void UploadedImageCache::remove(const QString& url) {
    const auto found = index_.find(url);
    if (found == index_.end()) return;
    bytes_ -= found->second->bytes;
    entries_.erase(found->second);
    index_.erase(found);
}

void UploadedImageCache::clear() {
    entries_.clear();
    index_.clear();
    bytes_ = 0;
}

void UploadedImageCache::trim() {
    // The newest entry stays even when it alone is over the limit: it is the one about to be shown.
    while (bytes_ > capacity_ && entries_.size() > 1) {
        const Entry& oldest = entries_.back();
        bytes_ -= oldest.bytes;
        // The index goes first, since `oldest` dangles after pop_back().
        index_.erase(oldest.url);
        entries_.pop_back();
    }
}

UploadedImageCache& uploadedImageCache() {
    static UploadedImageCache cache;
    return cache;
}

}  // namespace nuvlo::capture
