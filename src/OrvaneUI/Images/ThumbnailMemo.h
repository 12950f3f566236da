#pragma once

// The process-wide memo of drawn thumbnails, keyed on the source and the size drawn at, so a
// thumbnail is never shown at a size it was not drawn for. It holds at most 20 entries: a store
// beyond that drops the ten oldest. Main thread only.

#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <list>
#include <optional>

namespace orvane::ui {

class ThumbnailMemo {
public:
    static constexpr std::size_t kCapacity = 20;
    static constexpr std::size_t kTrimCount = 10;

    static ThumbnailMemo& shared();

    // The source of a thumbnail: an image the caller holds, or a URL the image came from.
    static QString sourceKey(const QImage& image);
    static QString sourceKey(const QUrl& url);

    std::optional<QImage> find(const QString& source, QSize size) const;
    void store(const QString& source, QSize size, QImage thumbnail);
    void remove(const QString& source, QSize size);
    std::size_t count() const noexcept { return entries_.size(); }
    void clear() { entries_.clear(); }

private:
    struct Entry {
        QString source;
        QSize size;
        QImage thumbnail;
    };
    std::list<Entry> entries_;  // oldest first
};

}  // namespace orvane::ui
