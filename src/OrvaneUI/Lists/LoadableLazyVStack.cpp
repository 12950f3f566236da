/*
 * Wraps a loadable list in a scroll area and places an optional header and footer around it. The
 * setters only write to the stack's config; nothing changes on screen until applyConfig() copies
 * the settings to the list and moves the header and footer. The constructor calls it once, so
 * later changes need another call. New items go straight to the list and need no such step.
 */
#include "OrvaneUI/Lists/LoadableLazyVStack.h"

#include <QStyle>
#include <QVBoxLayout>

namespace orvane::ui {

// The header and footer builders run once, here. Afterwards the same two widgets are moved between
// the layouts and never rebuilt.
LoadableLazyVStack::LoadableLazyVStack(QStringList ids, std::optional<int> spacing,
                                       LoadableListContentView::RowBuilder content, ActivatorBuilder loadingActivator,
                                       ViewBuilder header, ViewBuilder footer, nuvlo::runtime::Clock& clock,
                                       QWidget* parent)
    : QWidget(parent),
      loadingActivator_(std::move(loadingActivator)),
      area_(new QScrollArea(this)),
      body_(new QWidget()),
      list_(nullptr),
      header_(header ? header() : nullptr),
      footer_(footer ? footer() : nullptr) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(area_);
    area_->setWidgetResizable(true);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidget(body_);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    list_ = new LoadableListContentView(QString(), std::move(ids), std::move(content), clock, body_);
    // The list's rows get the stack's spacing.
    if (auto* rows = qobject_cast<QVBoxLayout*>(list_->layout())) {
        // A given spacing of 0 is kept; only a missing one falls back to the style. It applies
        // inside the list's layout, as the column around it has none.
        rows->setSpacing(spacing.value_or(style()->layoutSpacing(QSizePolicy::DefaultType, QSizePolicy::DefaultType, Qt::Vertical)));
    }
    column->setSpacing(0);
    column->addWidget(list_);
    // The stretch takes up spare height, so a short list stays at the top of the scroll area.
    column->addStretch();
    applyConfig();
}

LoadableLazyVStack& LoadableLazyVStack::scrollProxy(std::shared_ptr<ScrollViewProxy> proxy) {
    config_->scrollProxy = std::move(proxy);
    return *this;
}

LoadableLazyVStack& LoadableLazyVStack::pinnedViews(PinnedViews views) {
    config_->pinnedViews = views;
    return *this;
}

LoadableLazyVStack& LoadableLazyVStack::hasBelow(bool value) {
    config_->hasBelow = value;
    return *this;
}

LoadableLazyVStack& LoadableLazyVStack::hasAbove(bool value) {
    config_->hasAbove = value;
    return *this;
}

LoadableLazyVStack& LoadableLazyVStack::startFromBottom(bool value) {
    config_->startFromBottom = value;
    return *this;
}

LoadableLazyVStack& LoadableLazyVStack::manuallyLoad(bool value) {
    config_->manuallyLoad = value;
    return *this;
}

LoadableLazyVStack& LoadableLazyVStack::onEvents(LoadableListConfig::EventHandler handler) {
    config_->onEvents = std::move(handler);
    return *this;
}

void LoadableLazyVStack::applyConfig() {
    list_->scrollProxy(config_->scrollProxy)
        .onEvents(config_->onEvents)
        .hasBelow(config_->hasBelow)
        .hasAbove(config_->hasAbove)
        .manuallyLoad(config_->manuallyLoad, loadingActivator_)
        .startFromBottom(config_->startFromBottom);
    // The list's setters only store values, so the refresh has to come after the whole chain.
    list_->refresh();

    // A pinned header or footer sits outside the scrolling area; otherwise it scrolls with the rows.
    auto* outer = static_cast<QVBoxLayout*>(layout());
    auto* column = static_cast<QVBoxLayout*>(body_->layout());
    if (header_) {
        // The header may be in either layout from an earlier call. Removing it from a layout that
        // does not hold it does nothing.
        outer->removeWidget(header_);
        column->removeWidget(header_);
        if (config_->pinnedViews.testFlag(PinnedView::header)) {
            header_->setParent(this);
            outer->insertWidget(0, header_);
        } else {
            header_->setParent(body_);
            column->insertWidget(0, header_);
        }
        // Giving a widget a new parent hides it, so it has to be shown again.
        header_->show();
    }
    if (footer_) {
        outer->removeWidget(footer_);
        column->removeWidget(footer_);
        if (config_->pinnedViews.testFlag(PinnedView::footer)) {
            footer_->setParent(this);
            outer->addWidget(footer_);
        } else {
            footer_->setParent(body_);
            // The footer goes right after the list and before the stretch: with a scrolling header
            // at 0 and the list at 1, it lands at 2.
            column->insertWidget(column->indexOf(list_) + 1, footer_);
        }
        footer_->show();
    }
}

// The view ID is the one the constructor gave, so the list takes this as an update of the same
// view and keeps its record of visible rows.
void LoadableLazyVStack::setItems(QStringList ids) { list_->setContent(QString(), std::move(ids)); }

}  // namespace orvane::ui
