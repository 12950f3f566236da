#pragma once

// The bytes the AI session's image views may hold in scaled and loaded copies, together. A
// conversation keeps every row it has built, and each capture adds one with its pictures: without
// a bound, a day of captures grows the window's memory with every capture. Views tell the budget
// what they hold each time they are drawn and as a loaded image arrives; when the total is over,
// the views drawn longest ago are told to drop their copies (they make them again when they are
// drawn next). Once nothing has been drawn for a while (the program idles between bursts of
// captures), the views not on screen drop theirs too: a resting program keeps the copies of only
// what it shows. Main thread only.

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>

#include "NuvloRuntime/Clock.h"
#include "NuvloRuntime/TimerHandle.h"

namespace nuvlo::capture {

class ThumbnailBudget {
public:
    // `clock` (the system clock when null) times the rest after which the views off screen drop
    // their copies.
    explicit ThumbnailBudget(std::size_t capacityBytes = std::size_t{8} << 20, runtime::Clock* clock = nullptr,
                             runtime::Duration dropOffScreenAfter = std::chrono::minutes(1))
        : capacity_(capacityBytes), clock_(clock), dropOffScreenAfter_(dropOffScreenAfter) {}
    ThumbnailBudget(const ThumbnailBudget&) = delete;
    ThumbnailBudget& operator=(const ThumbnailBudget&) = delete;

    // `holder` was just drawn (or given a loaded copy) and holds `bytes` now; `drop` lets go of
    // its copies; `onScreen` tells whether it is shown now (none: it counts as not shown). The
    // views drawn longest ago are dropped while the total is over the capacity; the one just
    // drawn never is, so a single view larger than the budget still shows.
    void drawn(const void* holder, std::size_t bytes, std::function<void()> drop, std::function<bool()> onScreen = {});
    // The holder is gone, or let go of its copies by itself.
    void forget(const void* holder);
    // Drops the copies of every holder not on screen now (done by itself after the rest, which
    // then gives the freed heap back); whether any bytes went.
    bool dropOffScreen();

    std::size_t bytes() const noexcept { return bytes_; }
    std::size_t capacity() const noexcept { return capacity_; }
    std::size_t holders() const noexcept { return entries_.size(); }

private:
    struct Entry {
        const void* holder;
        std::size_t bytes;
        std::function<void()> drop;
        std::function<bool()> onScreen;
    };

    using Entries = std::list<Entry>;
    // Takes the entry out of the budget, then lets its holder drop its copies (dropping may draw
    // or forget again).
    void dropEntry(Entries::iterator entry);
    runtime::Clock& clock() const;
    void awaitRest(runtime::Duration wait);

    std::size_t capacity_;
    runtime::Clock* clock_;
    runtime::Duration dropOffScreenAfter_;
    std::size_t bytes_ = 0;
    Entries entries_;  // most recently drawn first
    std::unordered_map<const void*, Entries::iterator> index_;
    runtime::Clock::TimePoint lastDrawn_{};
    runtime::TimerHandle restTimer_;
};

// The application's one budget, shared by every AI session window.
ThumbnailBudget& thumbnailBudget();

}  // namespace nuvlo::capture
