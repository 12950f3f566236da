#pragma once

// The window a popover opens in: a frameless Qt::Popup beside an anchor widget, with an arrow
// that points at the anchor. It opens on the anchor's screen and stays inside that screen's
// available area, on the other side of the anchor when the asked side has no room. Escape or a
// click outside closes it (a click on the anchor only closes it, so the anchor's toggle does not
// open it again at once), and the keyboard focus goes back to the widget that had it on opening.

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "OrvaneUI/Layout/Decorations.h"

namespace orvane::ui {

// Where a popover goes: the window's frame, and the side of the window the arrow is on.
struct PopoverPlacement {
    QRect frame;
    Edge arrowSide = Edge::top;
    // Where along its side the arrow's tip sits, in window coordinates (x for top and bottom,
    // y for leading and trailing).
    int arrowPosition = 0;
    friend bool operator==(const PopoverPlacement&, const PopoverPlacement&) = default;
};

// `anchor` and `available` in global coordinates; `side` is the side of the anchor the popover
// opens on. The window stays inside `available` where it fits; a window larger than `available`
// keeps its top-left corner inside it.
PopoverPlacement placePopover(const QRect& anchor, QSize windowSize, Edge side, const QRect& available);

class PopoverWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kArrowLength = 8;
    static constexpr int kCornerRadius = 10;
    static constexpr int kPadding = 8;

    // Takes `content`. The window belongs to `owner` and goes with it.
    PopoverWindow(QWidget* content, QWidget* owner);

    QWidget* content() const noexcept { return content_; }
    // Opens (or moves, when open) beside `anchorRect` of `anchor` (in its coordinates), on
    // `side` of it.
    void open(QWidget* anchor, const QRect& anchorRect, Edge side);
    const PopoverPlacement& placement() const noexcept { return placement_; }

signals:
    void closed();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyMargins();

    QWidget* content_;
    PopoverPlacement placement_;
    QPointer<QWidget> returnFocusTo_;
    // Where it was last opened, to follow its content's size.
    QPointer<QWidget> anchor_;
    QRect anchorRect_;
    Edge side_ = Edge::bottom;
};

}  // namespace orvane::ui
