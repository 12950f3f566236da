#pragma once

// The rows of a paged list inside a QScrollArea: an invisible anchor row at each end, a loading
// row at each end while more items may exist, and one row per item (or a placeholder when there
// are none and nothing loads). It watches which rows are inside the scroll area's viewport and
// reports their appearances to its LoadableListController, which asks the owner for more items
// through LoadableListEvents. The owner passes the items again (setContent) after each change.

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "NuvloRuntime/Clock.h"
#include "OrvaneUI/Lists/LoadableListController.h"
#include "OrvaneUI/Lists/LoadableListEvent.h"

class QScrollArea;
class QVBoxLayout;

namespace orvane::ui {

class LoadableListContentView : public QWidget {
    Q_OBJECT

public:
    using RowBuilder = std::function<QWidget*(int index, const QString& id)>;

    LoadableListContentView(QString viewID, QStringList ids, RowBuilder content, nuvlo::runtime::Clock& clock,
                            QWidget* parent = nullptr);
    ~LoadableListContentView() override;

    LoadableListContentView& scrollProxy(std::shared_ptr<ScrollViewProxy> proxy);
    LoadableListContentView& onEvents(LoadableListConfig::EventHandler handler);
    LoadableListContentView& hasBelow(bool value);
    LoadableListContentView& hasAbove(bool value);
    LoadableListContentView& startFromBottom(bool value);
    LoadableListContentView& manuallyLoad(bool value, std::function<QWidget*(LoadableListConfig::ArmAction)> activator);
    LoadableListContentView& placeholder(std::function<QWidget*()> factory);
    LoadableListContentView& loadingIndicator(std::function<QWidget*()> factory);
    LoadableListContentView& anchorHeight(qreal height, std::optional<UnitPoint> anchor = std::nullopt);

    const std::shared_ptr<LoadableListConfig>& config() const;
    void setConfig(std::shared_ptr<LoadableListConfig> config);
    LoadableListController& controller() noexcept { return *controller_; }

    // New items from the owner; a different view id re-positions the list.
    void setContent(QString viewID, QStringList ids);
    // Rebuilds the rows from the config (the modifiers do not redraw by themselves).
    void refresh();

    // A proxy that scrolls `area` (which holds this list) to this list's rows.
    std::shared_ptr<ScrollViewProxy> makeScrollProxy(QScrollArea* area);
    // The row widget of an item id, or of "top" / "bottom".
    QWidget* rowWidget(const QString& rowID) const;
    QWidget* loadingRow(LoadableListController::End end) const;
    bool isPlaceholderShown() const { return placeholder_ != nullptr; }

    // Compares what is inside the viewport with what was, and reports the changes.
    void checkVisibility();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildItems();
    void rebuildStateRows();
    QWidget* makeLoadingRow(LoadableListController::End end);
    void watchScrollArea();
    void scheduleVisibilityCheck();
    bool isInViewport(const QWidget* row) const;

    QString viewID_;
    QStringList ids_;
    RowBuilder content_;
    std::unique_ptr<LoadableListController> controller_;
    QVBoxLayout* layout_;
    QWidget* topAnchor_;
    QWidget* bottomAnchor_;
    QPointer<QWidget> topLoading_;
    QPointer<QWidget> bottomLoading_;
    QPointer<QWidget> placeholder_;
    std::vector<QPointer<QWidget>> itemRows_;
    QPointer<QScrollArea> area_;
    std::set<QString> visible_;  // row ids ("top", "bottom", items) and loading rows inside the viewport
    std::set<const QWidget*> visibleLoadingRows_;
    bool checkScheduled_ = false;
    bool shown_ = false;
};

}  // namespace orvane::ui
