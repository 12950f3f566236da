#pragma once

// What a loadable list tells its owner, and how the owner sets the list up. Widgets are built
// by factories because a Qt widget has one parent: the list calls a factory each time it shows
// that view.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace orvane::ui {

enum class LoadableListEvent {
    onLoadingAbove,  // a load of earlier items starts; the list waits for the handler
    onLoadingBelow,  // a load of later items starts; the list waits for the handler
    onScrollOffTop,  // the row at position 0 left the visible area
    onScrollOnTop,   // the row at position 0 entered the visible area
    onReachTop,      // the top anchor row entered the visible area
    onLeaveTop,
    onReachBottom,  // the bottom anchor row entered the visible area
    onLeaveBottom,
};

const char* loadableListEventName(LoadableListEvent event);

// Where a scrolled-to row ends up: as little scrolling as shows it, or at an edge.
enum class ScrollAnchor { none, top, bottom };

// Scrolls the enclosing scroll area to a row: "top" and "bottom" name the anchor rows, anything
// else an item's id.
class ScrollViewProxy {
public:
    virtual ~ScrollViewProxy() = default;
    virtual void scrollTo(const QString& rowID, ScrollAnchor anchor) = 0;
};

// The anchor given to anchorHeight(): none and any point but top or bottom set both heights.
enum class UnitPoint { top, bottom, center, leading, trailing };

struct LoadableListConfig {
    // Arms a loading row; given to the activator view.
    using ArmAction = std::function<QCoro::Task<void>()>;
    using EventHandler = std::function<QCoro::Task<void>(LoadableListEvent)>;

    std::shared_ptr<ScrollViewProxy> scrollProxy;
    bool hasBelow = false;
    bool hasAbove = false;
    bool startFromBottom = false;
    bool manuallyLoad = false;
    EventHandler onEvents = [](LoadableListEvent) -> QCoro::Task<void> { co_return; };
    std::function<QWidget*()> placeholder;                // null: an empty view
    std::function<QWidget*()> loadingIndicator;           // null: a small spinner, centred
    std::function<QWidget*(ArmAction)> loadMoreActivator;  // null: an empty view
    qreal anchorTopHeight = 1.0;
    qreal anchorBottomHeight = 1.0;

    void setAnchorHeight(qreal height, std::optional<UnitPoint> anchor = std::nullopt);
};

}  // namespace orvane::ui
