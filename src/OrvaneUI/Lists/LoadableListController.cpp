/*
 * Turns reports of rows entering and leaving the viewport into loads, owner events and scroll
 * calls for a paged list. A loading row's appearance starts a timer, the timer starts a load, and
 * the load's coroutine clears that end's flags and, unless loading is manual or failed, arms the
 * end again. The two ends keep separate flags, so loads above and below can overlap. A load can
 * outlast the content or the controller, which it detects through generation_ and self_.
 */
#include "OrvaneUI/Lists/LoadableListController.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "NuvloRuntime/Logging.h"

namespace orvane::ui {
namespace {

auto listLog() { return nuvlo::runtime::logger("LoadableList"); }

}  // namespace

const char* loadableListEventName(LoadableListEvent event) {
    switch (event) {
        case LoadableListEvent::onLoadingAbove: return "onLoadingAbove";
        case LoadableListEvent::onLoadingBelow: return "onLoadingBelow";
        case LoadableListEvent::onScrollOffTop: return "onScrollOffTop";
        case LoadableListEvent::onScrollOnTop: return "onScrollOnTop";
        case LoadableListEvent::onReachTop: return "onReachTop";
        case LoadableListEvent::onLeaveTop: return "onLeaveTop";
        case LoadableListEvent::onReachBottom: return "onReachBottom";
        case LoadableListEvent::onLeaveBottom: return "onLeaveBottom";
    }
    return "?";
}

// An empty optional equals neither point, so leaving the anchor out works like center: a height of
// 8 then goes to both ends.
void LoadableListConfig::setAnchorHeight(qreal height, std::optional<UnitPoint> anchor) {
    if (anchor == UnitPoint::top) {
        anchorTopHeight = height;
    } else if (anchor == UnitPoint::bottom) {
        anchorBottomHeight = height;
    } else {
        anchorTopHeight = height;
        anchorBottomHeight = height;
    }
}

// What a load needs once its handler returns, fixed when the load starts. Holding the handler here
// also keeps a coroutine lambda's captures alive while it is suspended.
struct LoadableListController::Load {
    std::shared_ptr<LoadableListController*> owner;
    LoadableListConfig::EventHandler handler;
    End end;
    std::uint64_t generation;
    std::optional<QString> firstItem;
};

LoadableListController::LoadableListController(std::shared_ptr<LoadableListConfig> config,
                                               nuvlo::runtime::Clock& clock)
    : config_(std::move(config)), clock_(clock), self_(std::make_shared<LoadableListController*>(this)) {}

// Running loads hold copies of self_, so they read null here once the controller is gone.
LoadableListController::~LoadableListController() { *self_ = nullptr; }

void LoadableListController::changed() {
    if (onStateChanged) onStateChanged();
}

void LoadableListController::later(std::chrono::milliseconds delay, std::function<void()> action) {
    const std::uint64_t id = nextTimer_++;
    timers_.emplace(id, clock_.schedule(delay, [this, id, action = std::move(action)] {
        timers_.erase(id);
        action();
    }));
}

void LoadableListController::listAppeared() {
    listLog()->debug("LoadableListContentView onAppear");
    if (config_->startFromBottom) scroll("bottom", ScrollAnchor::none);
    if (!config_->manuallyLoad) {
        // Not before the list has been laid out once: until then the rows show the activator.
        later(std::chrono::milliseconds::zero(), [this] {
            above_.ready = true;
            below_.ready = true;
            changed();
        });
    }
    if (config_->startFromBottom) {
        // Once more after the first layout pass, when the rows (armed loading rows included)
        // have their heights, so the list really opens at its end.
        later(std::chrono::milliseconds::zero(), [this] { scroll("bottom", ScrollAnchor::none); });
    }
}

void LoadableListController::listDisappeared() { listLog()->debug("LoadableListContentView onDisappear"); }

void LoadableListController::loadingRowAppeared(End end) {
    // Appearances within the delay or during a load find the flag set when their timer fires.
    later(kLoadDelay, [this, end] {
        // Rows reported at 0 and 60 ms give timers at 100 and 160 ms; the second returns here if
        // the first load is still running.
        if (state(end).loading) return;
        // Read when the timer fires, so items set during the delay count; only a load above uses
        // it to restore the position.
        std::optional<QString> first;
        if (end == End::above && !items_.isEmpty()) first = items_.first();
        startLoad(end, std::move(first));
    });
}

void LoadableListController::startLoad(End end, std::optional<QString> firstItem) {
    // The flag and the redraw come before the handler, because a QCoro task starts at once and a
    // handler that does not suspend ends the load before this method returns.
    state(end).loading = true;
    changed();
    auto load = std::make_shared<Load>(Load{self_, config_->onEvents, end, generation_, std::move(firstItem)});
    runLoad(std::move(load));
}

QCoro::Task<void> LoadableListController::runLoad(std::shared_ptr<Load> load) {
    const auto event = load->end == End::above ? LoadableListEvent::onLoadingAbove : LoadableListEvent::onLoadingBelow;
    std::exception_ptr failure;
    try {
        if (load->handler) {
            QCoro::Task<void> handled = load->handler(event);
            co_await std::move(handled);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    LoadableListController* self = *load->owner;
    if (!self) co_return;  // the list went away while its owner loaded
    // viewIDChanged() raises generation_, so a load begun at 0 that finds 1 skips the scroll but
    // still clears its flags below.
    if (load->end == End::above && !failure && load->generation == self->generation_) {
        // Keep the user's place: the on-screen row nearest the top goes back to the top edge;
        // with no row on screen, the former first item goes to the bottom edge.
        if (!self->inScreen_.empty()) {
            // Entries stand in order of appearance, not position: with rows 4, 2 and 3 recorded,
            // row 2 is picked.
            const auto nearest = std::min_element(self->inScreen_.begin(), self->inScreen_.end(),
                                                  [](const auto& a, const auto& b) { return a.first < b.first; });
            self->scroll(nearest->second, ScrollAnchor::top);
        } else if (load->firstItem) {
            self->scroll(*load->firstItem, ScrollAnchor::bottom);
        }
    }
    EndState& state = self->state(load->end);
    state.loading = false;
    // ready drops here and returns through a zero-delay timer, so the redraw at the end sees this
    // end unarmed before it is armed again. In manual mode it waits for arm().
    state.ready = false;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            nuvlo::runtime::logError(*listLog(), error, "Loading more rows failed");
        } catch (...) {
            listLog()->error("Loading more rows failed");
        }
    } else if (!self->config_->manuallyLoad) {
        const End end = load->end;
        self->later(std::chrono::milliseconds::zero(), [self, end] {
            self->state(end).ready = true;
            self->changed();
        });
    }
    self->changed();
}

// The handler is taken by value so that its captures live in the coroutine's frame until it
// finishes.
QCoro::Task<void> LoadableListController::deliver(LoadableListConfig::EventHandler handler, LoadableListEvent event) {
    if (!handler) co_return;
    try {
        QCoro::Task<void> handled = handler(event);
        co_await std::move(handled);
    } catch (const std::exception& error) {
        nuvlo::runtime::logError(*listLog(), error, std::string("List event handler failed on ") + loadableListEventName(event));
    }
}

void LoadableListController::send(LoadableListEvent event) { deliver(config_->onEvents, event); }

void LoadableListController::scroll(const QString& rowID, ScrollAnchor anchor) {
    if (config_->scrollProxy) config_->scrollProxy->scrollTo(rowID, anchor);
}

void LoadableListController::itemRowAppeared(int index, const QString& id) {
    inScreen_.emplace_back(index, id);
    if (index == 0) send(LoadableListEvent::onScrollOnTop);
}

// Matching by id and not by index finds a row that moved: an item recorded at 3 is still removed
// when it leaves as 13 after ten items were added above.
void LoadableListController::itemRowDisappeared(int index, const QString& id) {
    std::erase_if(inScreen_, [&id](const auto& entry) { return entry.second == id; });
    if (index == 0) send(LoadableListEvent::onScrollOffTop);
}

void LoadableListController::anchorAppeared(End end) {
    send(end == End::above ? LoadableListEvent::onReachTop : LoadableListEvent::onReachBottom);
}

void LoadableListController::anchorDisappeared(End end) {
    send(end == End::above ? LoadableListEvent::onLeaveTop : LoadableListEvent::onLeaveBottom);
}

// Needs the new ids in place through setItems() first, since the scroll targets come from items_.
// The entries in inScreen_ belong to the old content and are dropped.
void LoadableListController::viewIDChanged() {
    ++generation_;
    if (config_->startFromBottom) {
        if (!items_.isEmpty()) {
            scroll(items_.last(), ScrollAnchor::bottom);
        } else {
            scroll("bottom", ScrollAnchor::bottom);
        }
    } else if (config_->hasAbove && !items_.isEmpty()) {
        scroll(items_.first(), ScrollAnchor::top);
    }
    inScreen_.clear();
}

// Starts no load itself: it marks the end ready and asks for a redraw, and the load follows when
// the view reports the row through loadingRowAppeared().
void LoadableListController::arm(End end) {
    state(end).ready = true;
    changed();
}

// A running load keeps its row even if the owner clears hasAbove or hasBelow before the handler
// returns.
bool LoadableListController::isLoadingRowShown(End end) const {
    const bool has = end == End::above ? config_->hasAbove : config_->hasBelow;
    return has || state(end).loading;
}

bool LoadableListController::isPlaceholderShown() const {
    return items_.isEmpty() && !above_.loading && !below_.loading;
}

}  // namespace orvane::ui
