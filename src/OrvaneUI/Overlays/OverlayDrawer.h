#pragma once

// A drawer laid over a view, pinned to one of its edges and slid in from that edge while the
// owner's flag is true. It draws nothing else: no dimming, no backdrop, no close button; clicks
// beside the drawer reach the view beneath, and only the flag closes it. The drawer takes its
// own size (its size hint), and the whole length of its edge where its size policy lets it grow
// across. A change of the flag shows or hides the drawer at once unless the owner asked for a
// slide (setSlideDuration), which the drawer then takes along its edge.

#include <QWidget>

#include <chrono>
#include <optional>

#include "NuvloRuntime/Published.h"
#include "NuvloRuntime/TimerHandle.h"
#include "OrvaneUI/Layout/Decorations.h"
#include "OrvaneUI/Overlays/Popover.h"
#include "OrvaneUI/Style/Animation.h"

namespace orvane::ui {

class OverlayDrawerViewModier final : public QWidget {
    Q_OBJECT

public:
    // `isPresent` belongs to the owner and outlives the view; the view only reads it.
    OverlayDrawerViewModier(QWidget* content, nuvlo::runtime::Published<bool>& isPresent, Edge slideFrom, ViewBuilder drawerView,
                            QWidget* parent = nullptr);

    void setSlideDuration(std::optional<std::chrono::milliseconds> duration) { slideDuration_ = duration; }

    QWidget* content() const noexcept { return content_; }
    // Null while closed.
    QWidget* drawer() const noexcept { return drawer_; }
    // Where the drawer rests when fully in, in this view's coordinates.
    QRect restingFrame() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow(bool present);
    void place();

    QWidget* content_;
    Edge slideFrom_;
    ViewBuilder makeDrawer_;
    QWidget* drawer_ = nullptr;
    bool present_ = false;
    // 1 fully in, 0 fully out past its edge.
    AnimatedValue presence_{0};
    std::optional<std::chrono::milliseconds> slideDuration_;
    nuvlo::runtime::TimerHandle ticker_;
    nuvlo::runtime::Subscription subscription_;
};

OverlayDrawerViewModier* overlayDrawer(QWidget* view, nuvlo::runtime::Published<bool>& isPresent, Edge slideFrom,
                                       ViewBuilder drawerView);

}  // namespace orvane::ui
