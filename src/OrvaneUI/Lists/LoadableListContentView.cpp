/*
 * Turns the state held by a controller into rows of one vertical layout, and reports back which
 * rows come into or leave view. From top to bottom the layout holds the top anchor, the upper
 * loading row, the items, the placeholder, the lower loading row and the bottom anchor. New items,
 * state changes, scrolling and resizing all lead to checkVisibility(), which compares each row
 * with a record of what was visible and tells the controller only the differences. Those reports
 * can change the controller's state, which rebuilds the loading rows and the placeholder.
 */
#include "OrvaneUI/Lists/LoadableListContentView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "OrvaneUI/Buttons/CircularProgressView.h"

namespace orvane::ui {
namespace {

using End = LoadableListController::End;

// Lays out what changed now instead of on the next turn: a layout that grows asks its parent
// to lay out again, so the requests travel up one level per round.
void settleLayouts() {
    // Only layout requests are sent, so other posted events keep waiting for the event loop.
    for (int round = 0; round < 4; ++round) QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Stands in where there is nothing to draw, so callers get a real widget to insert and tag instead
// of null.
QWidget* emptyView() {
    auto* view = new QWidget();
    view->setFixedHeight(0);
    return view;
}

// The default loading indicator: a small spinner in the middle of the row.
QWidget* smallSpinnerRow() {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* spinner = new CircularProgressView(row);
    spinner->size(16).lineWidth(2);
    layout->addStretch();
    layout->addWidget(spinner);
    layout->addStretch();
    return row;
}

// Both pointers clear themselves when their widget is destroyed, so a proxy that outlives the list
// or the area simply stops scrolling.
class ScrollAreaProxy final : public ScrollViewProxy {
public:
    ScrollAreaProxy(QScrollArea* area, LoadableListContentView* list) : area_(area), list_(list) {}

    void scrollTo(const QString& rowID, ScrollAnchor anchor) override {
        if (!area_ || !list_ || !area_->widget()) return;
        settleLayouts();  // rows at their places first
        QWidget* row = list_->rowWidget(rowID);
        if (!row) return;
        // The row's top within the scrolled content is also the bar value that puts the row at the
        // top of the viewport.
        const int top = row->mapTo(area_->widget(), QPoint(0, 0)).y();
        const int viewport = area_->viewport()->height();
        QScrollBar* bar = area_->verticalScrollBar();
        switch (anchor) {
            case ScrollAnchor::top: bar->setValue(top); break;
            // A row at 500 with height 40 in a viewport of 300 gives 240, so its lower edge meets
            // the viewport's. The bar clamps values outside its range.
            case ScrollAnchor::bottom: bar->setValue(top + row->height() - viewport); break;
            // Without an anchor the bar moves as little as possible. At value 100 with a viewport
            // of 300, a row from 380 to 420 moves it to 120, and a row already in view leaves it
            // alone.
            case ScrollAnchor::none:
                if (top < bar->value()) {
                    bar->setValue(top);
                } else if (top + row->height() > bar->value() + viewport) {
                    bar->setValue(top + row->height() - viewport);
                }
                break;
        }
        // The bar sends no signal when its value stays the same, but the settled layouts may still
        // have moved rows, so the check is made here in any case.
        list_->checkVisibility();
    }

private:
    QPointer<QScrollArea> area_;
    QPointer<LoadableListContentView> list_;
};

}  // namespace

LoadableListContentView::LoadableListContentView(QString viewID, QStringList ids, RowBuilder content,
                                                 nuvlo::runtime::Clock& clock, QWidget* parent)
    : QWidget(parent),
      viewID_(std::move(viewID)),
      ids_(std::move(ids)),
      content_(std::move(content)),
      controller_(std::make_unique<LoadableListController>(std::make_shared<LoadableListConfig>(), clock)),
      layout_(new QVBoxLayout(this)),
      topAnchor_(new QWidget(this)),
      bottomAnchor_(new QWidget(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(topAnchor_);
    layout_->addWidget(bottomAnchor_);
    // The controller gets the items before the callback is set, so no state change can rebuild
    // rows before the layout is ready.
    controller_->setItems(ids_);
    controller_->onStateChanged = [this] { rebuildStateRows(); };
    rebuildItems();
    refresh();
}

// The callback captures this view, so it is cleared before the members it would touch are
// destroyed.
LoadableListContentView::~LoadableListContentView() { controller_->onStateChanged = nullptr; }

const std::shared_ptr<LoadableListConfig>& LoadableListContentView::config() const { return controller_->config(); }

void LoadableListContentView::setConfig(std::shared_ptr<LoadableListConfig> config) {
    controller_->setConfig(std::move(config));
    refresh();
}

// This and the following setters change the current config in place and do not rebuild anything. A
// chain of them takes effect on screen with one refresh() at the end.
LoadableListContentView& LoadableListContentView::scrollProxy(std::shared_ptr<ScrollViewProxy> proxy) {
    config()->scrollProxy = std::move(proxy);
    return *this;
}

LoadableListContentView& LoadableListContentView::onEvents(LoadableListConfig::EventHandler handler) {
    config()->onEvents = std::move(handler);
    return *this;
}

LoadableListContentView& LoadableListContentView::hasBelow(bool value) {
    config()->hasBelow = value;
    return *this;
}

LoadableListContentView& LoadableListContentView::hasAbove(bool value) {
    config()->hasAbove = value;
    return *this;
}

LoadableListContentView& LoadableListContentView::startFromBottom(bool value) {
    config()->startFromBottom = value;
    return *this;
}

LoadableListContentView& LoadableListContentView::manuallyLoad(
    bool value, std::function<QWidget*(LoadableListConfig::ArmAction)> activator) {
    config()->manuallyLoad = value;
    config()->loadMoreActivator = std::move(activator);
    return *this;
}

LoadableListContentView& LoadableListContentView::placeholder(std::function<QWidget*()> factory) {
    config()->placeholder = std::move(factory);
    return *this;
}

LoadableListContentView& LoadableListContentView::loadingIndicator(std::function<QWidget*()> factory) {
    config()->loadingIndicator = std::move(factory);
    return *this;
}

LoadableListContentView& LoadableListContentView::anchorHeight(qreal height, std::optional<UnitPoint> anchor) {
    config()->setAnchorHeight(height, anchor);
    return *this;
}

void LoadableListContentView::setContent(QString viewID, QStringList ids) {
    // The comparison has to come before the new ID is moved in.
    const bool newView = viewID != viewID_;
    viewID_ = std::move(viewID);
    ids_ = std::move(ids);
    controller_->setItems(ids_);
    // Items go in directly after the top anchor, above any upper loading row that is still there.
    // Rebuilding the state rows next puts that row back in front of them, so the two calls must
    // keep this order.
    rebuildItems();
    rebuildStateRows();
    if (newView) {
        // The new rows get their places before the controller hears of the new view.
        settleLayouts();
        controller_->viewIDChanged();
        // The rows on screen are counted afresh.
        std::erase_if(visible_, [](const QString& id) { return id != "top" && id != "bottom"; });
    }
    scheduleVisibilityCheck();
}

void LoadableListContentView::refresh() {
    // Rounding up keeps a fractional height from being cut: 12.3 becomes 13, and 0.5 still takes
    // one pixel.
    topAnchor_->setFixedHeight(static_cast<int>(std::ceil(config()->anchorTopHeight)));
    bottomAnchor_->setFixedHeight(static_cast<int>(std::ceil(config()->anchorBottomHeight)));
    rebuildStateRows();
}

// Replaces all item widgets. The new IDs must already be in ids_, as they decide which old rows
// count as gone. Going from a, b to b, c with both in view reports a as disappeared at its old
// index 0, keeps b as visible without a new report, and leaves c to the next check.
void LoadableListContentView::rebuildItems() {
    // A row keeps its identity across rebuilds: one still among the items has not disappeared;
    // one that is gone has.
    const std::vector<QPointer<QWidget>> previous = std::exchange(itemRows_, {});
    for (const QPointer<QWidget>& row : previous) {
        // A row deleted elsewhere has cleared its pointer and is passed over.
        if (!row) continue;
        const QString id = row->property("loadableListID").toString();
        if (visible_.contains(id) && !ids_.contains(id)) {
            visible_.erase(id);
            controller_->itemRowDisappeared(row->property("loadableListIndex").toInt(), id);
        }
        delete row;
    }
    int position = layout_->indexOf(topAnchor_) + 1;
    for (int index = 0; index < ids_.size(); ++index) {
        QWidget* row = content_ ? content_(index, ids_[index]) : emptyView();
        // Each row carries its own index and ID, so later reports describe the row as it was built
        // even when ids_ has changed since.
        row->setProperty("loadableListIndex", index);
        row->setProperty("loadableListID", ids_[index]);
        layout_->insertWidget(position++, row);
        row->show();  // now, not on the next turn, so the row counts in the layout at once
        itemRows_.emplace_back(row);
    }
}

// An armed end shows the loading indicator. An end that is not armed shows the owner's activator,
// or an empty row if there is none.
QWidget* LoadableListContentView::makeLoadingRow(End end) {
    if (controller_->isArmed(end)) {
        return config()->loadingIndicator ? config()->loadingIndicator() : smallSpinnerRow();
    }
    if (!config()->loadMoreActivator) return emptyView();
    // The activator may keep the action longer than this view lives; the guarded pointer then
    // makes it do nothing.
    QPointer<LoadableListContentView> self(this);
    LoadableListConfig::ArmAction arm = [self, end]() -> QCoro::Task<void> {
        if (self) self->controller_->arm(end);
        co_return;
    };
    return config()->loadMoreActivator(std::move(arm));
}

// Deletes and remakes both loading rows and the placeholder from the controller's current state. A
// fresh loading row counts as not yet seen, so if it is armed and in view, the next check reports
// it again.
void LoadableListContentView::rebuildStateRows() {
    for (const End end : {End::above, End::below}) {
        QPointer<QWidget>& slot = end == End::above ? topLoading_ : bottomLoading_;
        if (slot) {
            // The record is keyed by address, so the entry must go before the row does: a later
            // row could be given the same address and be taken as already seen.
            visibleLoadingRows_.erase(slot.data());
            delete slot;
        }
        // The deletion has cleared the slot, so an end without a loading row is left as null.
        if (!controller_->isLoadingRowShown(end)) continue;
        QWidget* row = makeLoadingRow(end);
        // The check reads this mark to tell an indicator, which starts a load when seen, from an
        // activator, which waits for the user.
        row->setProperty("loadableListArmed", controller_->isArmed(end));
        const int position = end == End::above ? layout_->indexOf(topAnchor_) + 1 : layout_->indexOf(bottomAnchor_);
        layout_->insertWidget(position, row);
        row->show();
        slot = row;
    }
    delete placeholder_;
    if (controller_->isPlaceholderShown()) {
        QWidget* view = config()->placeholder ? config()->placeholder() : emptyView();
        // The placeholder goes below the items, just before the lower loading row, or before the
        // bottom anchor when there is no such row.
        layout_->insertWidget(layout_->indexOf(bottomLoading_ ? bottomLoading_.data() : bottomAnchor_), view);
        view->show();
        placeholder_ = view;
    }
    scheduleVisibilityCheck();
}

QWidget* LoadableListContentView::rowWidget(const QString& rowID) const {
    // The two anchor names are looked up first, so they win over an item with the same ID. Among
    // items with equal IDs the first one is found.
    if (rowID == "top") return topAnchor_;
    if (rowID == "bottom") return bottomAnchor_;
    const qsizetype index = ids_.indexOf(rowID);
    // While items are being replaced there can be fewer rows than IDs, so the index is checked
    // against the rows too.
    if (index < 0 || index >= static_cast<qsizetype>(itemRows_.size())) return nullptr;
    return itemRows_[static_cast<std::size_t>(index)];
}

QWidget* LoadableListContentView::loadingRow(End end) const { return end == End::above ? topLoading_ : bottomLoading_; }

std::shared_ptr<ScrollViewProxy> LoadableListContentView::makeScrollProxy(QScrollArea* area) {
    return std::make_shared<ScrollAreaProxy>(area, this);
}

void LoadableListContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing a minimised window again also sends a show event; the flag keeps that from counting
    // as a second appearance.
    if (shown_) return;
    shown_ = true;
    watchScrollArea();
    controller_->listAppeared();
    scheduleVisibilityCheck();
}

void LoadableListContentView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window sends a hide event while the widget still counts as visible, and the list
    // then stays as appeared.
    if (!shown_ || isVisible()) return;
    shown_ = false;
    controller_->listDisappeared();
}

// Finds the nearest enclosing scroll area. This runs on showing, when the list has its place among
// its parents, and an area already watched is left alone so its signals are not connected twice.
void LoadableListContentView::watchScrollArea() {
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(ancestor)) {
            if (area_ == area) return;
            area_ = area;
            area->viewport()->installEventFilter(this);
            connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkVisibility(); });
            connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkVisibility(); });
            return;
        }
    }
}

bool LoadableListContentView::eventFilter(QObject* watched, QEvent* event) {
    // A larger viewport can reveal rows without any scrolling. The check waits for the next turn,
    // when the layout has followed the new size.
    if (area_ && watched == area_->viewport() && event->type() == QEvent::Resize) scheduleVisibilityCheck();
    return QWidget::eventFilter(watched, event);
}

// Many requests in one turn lead to a single check.
void LoadableListContentView::scheduleVisibilityCheck() {
    if (checkScheduled_) return;
    checkScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared first, so a change made during the check can ask for another one.
        checkScheduled_ = false;
        checkVisibility();
    });
}

bool LoadableListContentView::isInViewport(const QWidget* row) const {
    if (!row || !shown_ || row->isHidden()) return false;
    if (!area_) return true;  // not inside a scroll area: the whole list is in view
    const QWidget* viewport = area_->viewport();
    // Anchors and empty rows can have no height, and an empty rectangle intersects nothing, so
    // each counts as at least one pixel. With the bar at 300 and a viewport of 200, a row at 500
    // maps to 200 and is just out of view; at 301 it maps to 199 and is in.
    const QRect inViewport(row->mapTo(viewport, QPoint(0, 0)), row->size().expandedTo(QSize(1, 1)));
    return inViewport.intersects(viewport->rect());
}

// Reports go out only where a row's state differs from the record. The record is updated before
// the controller is told, because its handlers may scroll and so run this check again from inside;
// the inner run then does not repeat the report.
void LoadableListContentView::checkVisibility() {
    settleLayouts();
    // Anchors.
    const std::pair<QWidget*, End> anchors[] = {{topAnchor_, End::above}, {bottomAnchor_, End::below}};
    for (const auto& [anchor, end] : anchors) {
        const QString id = end == End::above ? "top" : "bottom";
        const bool inView = isInViewport(anchor);
        if (inView == visible_.contains(id)) continue;
        if (inView) {
            visible_.insert(id);
            controller_->anchorAppeared(end);
        } else {
            visible_.erase(id);
            controller_->anchorDisappeared(end);
        }
    }
    // Item rows, by position (a copy: the owner may hand new items from an event).
    const std::vector<QPointer<QWidget>> rows = itemRows_;
    for (const QPointer<QWidget>& row : rows) {
        // A handler may have replaced the items meanwhile; rows deleted that way are skipped.
        if (!row) continue;
        const QString id = row->property("loadableListID").toString();
        const int index = row->property("loadableListIndex").toInt();
        const bool inView = isInViewport(row);
        if (inView == visible_.contains(id)) continue;
        if (inView) {
            visible_.insert(id);
            controller_->itemRowAppeared(index, id);
        } else {
            visible_.erase(id);
            controller_->itemRowDisappeared(index, id);
        }
    }
    // Loading rows that show the indicator start a load when they come into view.
    for (const End end : {End::above, End::below}) {
        QWidget* row = loadingRow(end);
        if (!row || !row->property("loadableListArmed").toBool()) continue;
        const bool inView = isInViewport(row);
        // A row is reported once for each time it comes into view, and leaving view clears its
        // entry. The call to the controller comes last because it may rebuild the loading rows and
        // delete this one.
        if (inView && !visibleLoadingRows_.contains(row)) {
            visibleLoadingRows_.insert(row);
            controller_->loadingRowAppeared(end);
        } else if (!inView) {
            visibleLoadingRows_.erase(row);
        }
    }
}

}  // namespace orvane::ui
