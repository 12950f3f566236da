#pragma once

// The bytes the AI session's image views may hold in scaled and loaded copies, together. A
// conversation keeps every row it has built, and each capture adds one with its pictures: without
// a bound, a day of captures grows the window's memory with every capture. Views tell the budget
// what they hold each time they are drawn; when the total is over, the views drawn longest ago
// are told to drop their copies (they make them again when they are drawn next). Main thread only.

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>

namespace nuvlo::capture {

class ThumbnailBudget {
public:
    explicit ThumbnailBudget(std::size_t capacityBytes = std::size_t{8} << 20) : capacity_(capacityBytes) {}
    ThumbnailBudget(const ThumbnailBudget&) = delete;
    ThumbnailBudget& operator=(const ThumbnailBudget&) = delete;

    // `holder` was just drawn and holds `bytes` now; `drop` lets go of its copies. The views
    // drawn longest ago are dropped while the total is over the capacity; the one just drawn
    // never is, so a single view larger than the budget still shows.
    void drawn(const void* holder, std::size_t bytes, std::function<void()> drop);
    // The holder is gone, or let go of its copies by itself.
    void forget(const void* holder);

    std::size_t bytes() const noexcept { return bytes_; }
    std::size_t capacity() const noexcept { return capacity_; }
    std::size_t holders() const noexcept { return entries_.size(); }

private:
    struct Entry {
        const void* holder;
        std::size_t bytes;
        std::function<void()> drop;
    };

    std::size_t capacity_;
    std::size_t bytes_ = 0;
    std::list<Entry> entries_;  // most recently drawn first
    std::unordered_map<const void*, std::list<Entry>::iterator> index_;
};

// The application's one budget, shared by every AI session window.
ThumbnailBudget& thumbnailBudget();

}  // namespace nuvlo::capture
