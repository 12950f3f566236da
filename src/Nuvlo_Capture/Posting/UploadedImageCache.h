#pragma once

// Small copies of the images a capture has just uploaded, keyed by their public URL, so the AI
// session shows them before the remote files load. Bounded by bytes: the least recently used
// copies go first, so a long run of captures does not grow memory without end; the capture
// queue empties it at its idle release, by when the uploads are long reachable. Main thread only.

#include <QImage>
#include <QString>

#include <cstddef>
#include <list>
#include <optional>
#include <unordered_map>

namespace nuvlo::capture {

class UploadedImageCache {
public:
    // A copy stands in only until the remote file loads, so only the latest captures need theirs:
    // 8 MiB holds about twenty 400-pixel-wide copies of screen-shaped captures. A copy whose row
    // is never drawn is never taken out by the view, so the capacity is what a burst of captures
    // keeps until the queue's idle release.
    explicit UploadedImageCache(std::size_t capacityBytes = 8u << 20) : capacity_(capacityBytes) {}

    // Stores `image` under `url`, replacing an earlier entry for it.
    void insert(const QString& url, QImage image);
    // The image under `url`, now the most recently used; nothing when there is none.
    std::optional<QImage> find(const QString& url);
    void remove(const QString& url);
    // Lets go of every copy (the views load the remote files instead).
    void clear();

    std::size_t size() const noexcept { return entries_.size(); }
    std::size_t bytes() const noexcept { return bytes_; }
    std::size_t capacity() const noexcept { return capacity_; }

private:
    struct Entry {
        QString url;
        QImage image;
        std::size_t bytes;
    };

    void trim();

    std::size_t capacity_;
    std::size_t bytes_ = 0;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<QString, std::list<Entry>::iterator> index_;
};

// The application's one cache (written by the capture upload, read by the AI reply images).
UploadedImageCache& uploadedImageCache();

}  // namespace nuvlo::capture
