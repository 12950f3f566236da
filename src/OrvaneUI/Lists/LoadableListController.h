#pragma once

// The paging logic of the loadable list, without widgets: which loading rows show what, when a
// load starts and ends, what the owner is told, and where the list scrolls. The view reports
// rows appearing and disappearing; the controller tells the view to rebuild through
// onStateChanged. Timers run on the injected clock.
//
// A load always ends with its loading flag cleared: when the owner's handler returns, throws or
// is cancelled. After a failed load the loading row shows its activator until something arms it
// again (no retry loop against a failing owner). A load that ends after the list was re-pointed
// at other content (a new view id) does not scroll the new content.

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "NuvloRuntime/Clock.h"
#include "OrvaneUI/Lists/LoadableListEvent.h"

namespace orvane::ui {

class LoadableListController {
public:
    enum class End { above, below };

    static constexpr std::chrono::milliseconds kLoadDelay{100};

    LoadableListController(std::shared_ptr<LoadableListConfig> config, nuvlo::runtime::Clock& clock);
    ~LoadableListController();
    LoadableListController(const LoadableListController&) = delete;
    LoadableListController& operator=(const LoadableListController&) = delete;

    const std::shared_ptr<LoadableListConfig>& config() const noexcept { return config_; }
    void setConfig(std::shared_ptr<LoadableListConfig> config) { config_ = std::move(config); }

    // The owner's current items (their ids, top to bottom).
    void setItems(QStringList ids) { items_ = std::move(ids); }
    const QStringList& items() const noexcept { return items_; }

    // Row reactions, reported by the view.
    void listAppeared();
    void listDisappeared();
    void loadingRowAppeared(End end);  // only while the row shows the loading indicator
    void itemRowAppeared(int index, const QString& id);
    void itemRowDisappeared(int index, const QString& id);
    void anchorAppeared(End end);
    void anchorDisappeared(End end);
    void viewIDChanged();

    // The arm action of an activator.
    void arm(End end);

    bool isLoadingRowShown(End end) const;
    bool isArmed(End end) const { return state(end).ready; }
    bool isLoading(End end) const { return state(end).loading; }
    bool isPlaceholderShown() const;
    const std::vector<std::pair<int, QString>>& inScreenElements() const noexcept { return inScreen_; }

    // Called after every change of what the rows show.
    std::function<void()> onStateChanged;

private:
    struct EndState {
        bool ready = false;
        bool loading = false;
    };

    EndState& state(End end) { return end == End::above ? above_ : below_; }
    const EndState& state(End end) const { return end == End::above ? above_ : below_; }
    void changed();
    void later(std::chrono::milliseconds delay, std::function<void()> action);
    void startLoad(End end, std::optional<QString> firstItem);
    void send(LoadableListEvent event);
    void scroll(const QString& rowID, ScrollAnchor anchor);

    struct Load;
    static QCoro::Task<void> runLoad(std::shared_ptr<Load> load);
    static QCoro::Task<void> deliver(LoadableListConfig::EventHandler handler, LoadableListEvent event);

    std::shared_ptr<LoadableListConfig> config_;
    nuvlo::runtime::Clock& clock_;
    QStringList items_;
    EndState above_;
    EndState below_;
    std::vector<std::pair<int, QString>> inScreen_;
    std::uint64_t generation_ = 0;
    std::uint64_t nextTimer_ = 0;
    std::map<std::uint64_t, nuvlo::runtime::TimerHandle> timers_;
    // Cleared when the controller goes, so a load still awaiting its handler touches nothing.
    std::shared_ptr<LoadableListController*> self_;
};

}  // namespace orvane::ui
