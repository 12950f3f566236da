/*
 * Stores thumbnails in a list ordered by when they were stored, and searches it from front to
 * back, which is cheap at this size.
 */
#include "OrvaneUI/Images/ThumbnailMemo.h"

#include <algorithm>
#include <iterator>

namespace orvane::ui {

ThumbnailMemo& ThumbnailMemo::shared() {
    static ThumbnailMemo memo;
    return memo;
}

// Copies of an image share this key until one of them is modified.
QString ThumbnailMemo::sourceKey(const QImage& image) { return "image:" + QString::number(image.cacheKey()); }

QString ThumbnailMemo::sourceKey(const QUrl& url) { return "url:" + url.toString(QUrl::FullyEncoded); }

// A hit does not renew the entry's age.
std::optional<QImage> ThumbnailMemo::find(const QString& source, QSize size) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.source == source && e.size == size; });
    if (found == entries_.end()) return std::nullopt;
    return found->thumbnail;
}

void ThumbnailMemo::store(const QString& source, QSize size, QImage thumbnail) {
    // Keeps one entry per source and size, and makes it the newest.
    remove(source, size);
    entries_.push_back({source, size, std::move(thumbnail)});
    // The 21st entry triggers the trim, leaving 11.
    if (entries_.size() > kCapacity) entries_.erase(entries_.begin(), std::next(entries_.begin(), kTrimCount));
}

void ThumbnailMemo::remove(const QString& source, QSize size) {
    entries_.remove_if([&](const Entry& e) { return e.source == source && e.size == size; });
}

}  // namespace orvane::ui
