#pragma once

// A main view with an optional sidebar that follows the width it is given: where the width is
// regular the sidebar stands at the trailing edge beside the main view, where it is compact it
// sits below it. The owner's flag shows and hides the sidebar; it slides in from and out to the
// trailing edge (regular) or the bottom edge (compact) while fading, on the animation clock.

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <chrono>
#include <vector>

#include "NuvloRuntime/Published.h"
#include "NuvloRuntime/TimerHandle.h"
#include "OrvaneUI/Layout/Decorations.h"
#include "OrvaneUI/Layout/Responsive.h"
#include "OrvaneUI/Style/Animation.h"

class QGraphicsOpacityEffect;

namespace orvane::ui {

struct TrailingSidebarMetrics {
    ResponsiveRule rule = ResponsiveRule::shared();
    qreal sidebarMinWidth = 300;           // the sidebar's width beside the main view
    qreal compactMainViewMinHeight = 500;  // the main view's height above the sidebar
};

// The frames of the main view and the sidebar (the first `count` of them, two at most) in
// `bounds`. One view fills the bounds. Two: where the rule calls the width regular the sidebar
// takes the trailing `sidebarMinWidth` and the main view the rest; where compact the main view
// takes the top `compactMainViewMinHeight` at full width and the sidebar what is left below.
// Bounds smaller than those constants leave the other view 0 long, not less. A rule that is not
// valid lays out as compact.
// The frames run left to right, as in a left-to-right interface.
std::vector<QRectF> trailingSidebarFrames(const QRectF& bounds, int count, const TrailingSidebarMetrics& metrics);

// Lays out a main view and a sidebar, in that order, by trailingSidebarFrames(), mirrored in a
// right-to-left interface (the sidebar on the left, sliding out to the left). A hidden
// widget does not count. It asks for no size of its own and takes the space it is given. Items
// past the second are not laid out (left with no size) and a warning is written at each pass.
class TrailingSidebarContainer : public QLayout {
public:
    explicit TrailingSidebarContainer(TrailingSidebarMetrics metrics = {}, QWidget* parent = nullptr);
    ~TrailingSidebarContainer() override;

    const TrailingSidebarMetrics& metrics() const noexcept { return metrics_; }
    void setRule(const ResponsiveRule& rule);
    // How far the sidebar is moved out of its frame towards `edge`, as a fraction of its length
    // along that edge's axis (0: in place, 1: just outside).
    void setSidebarOffset(qreal hiddenFraction, Edge edge);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;

private:
    TrailingSidebarMetrics metrics_;
    QList<QLayoutItem*> items_;
    qreal hiddenFraction_ = 0;
    Edge edge_ = Edge::trailing;
};

class TrailingSidebarView : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTransitionDuration{350};

    // `sidebarVisibility` belongs to the owner and may go before the view; the view only reads it.
    TrailingSidebarView(nuvlo::runtime::Published<bool>& sidebarVisibility, QWidget* master, QWidget* sidebar,
                        QWidget* parent = nullptr);

    QWidget* master() const noexcept { return master_; }
    QWidget* sidebar() const noexcept { return sidebar_; }
    TrailingSidebarContainer* container() const noexcept { return container_; }
    // Where the sidebar comes from and goes to: the trailing edge in a regular width class, the
    // bottom edge in a compact one (also outside every responsive() container).
    Edge transitionEdge() const;
    bool isSidebarShown() const noexcept { return shown_; }
    bool isTransitioning() const;

private:
    void setSidebarShown(bool shown);
    void step();

    QWidget* master_;
    QWidget* sidebar_;
    TrailingSidebarContainer* container_;
    QGraphicsOpacityEffect* fade_ = nullptr;
    bool shown_ = false;
    AnimatedValue presence_{0};
    nuvlo::runtime::TimerHandle ticker_;
    nuvlo::runtime::Subscription subscription_;
};

// `view` as the main view of a TrailingSidebarView, measured by responsive() so that the
// sidebar's transition follows the width class of the space the view is given.
QWidget* trailingSidebar(QWidget* view, nuvlo::runtime::Published<bool>& sidebarVisibility, QWidget* sidebar,
                         QWidget* parent = nullptr);

}  // namespace orvane::ui
