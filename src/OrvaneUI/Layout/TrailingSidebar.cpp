/*
 * Works out the frames of a main view and a sidebar, gives them to the layout's items and animates
 * the sidebar in and out. A change of the owner's flag sets the target of one presence value
 * between 0 and 1; each step() turns that value into an opacity and an offset, and the offset
 * makes the container place its items again. During a transition the sidebar stays visible and
 * keeps its share of the space; it is hidden only once it has slid out. The container works with
 * its own copy of the shared width rule, renewed when the flag or the environment changes.
 */
#include "OrvaneUI/Layout/TrailingSidebar.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>

#include <algorithm>
#include <iostream>

#include "OrvaneUI/Style/LayoutMirroring.h"

namespace orvane::ui {

std::vector<QRectF> trailingSidebarFrames(const QRectF& bounds, int count, const TrailingSidebarMetrics& metrics) {
    const qreal x0 = bounds.left();
    const qreal y0 = bounds.top();
    const qreal w = bounds.width();
    const qreal h = bounds.height();
    if (count <= 0) return {};
    if (count == 1) return {bounds};
    const UISizeClass sizeClass = metrics.rule.sizeClass(w).value_or(UISizeClass::compact);
    if (sizeClass == UISizeClass::regular) {
        // With a sidebar width of 300, bounds 800 wide give the main view 500 and put the sidebar
        // at 500 from the left. Bounds of 200 under a rule that calls them regular give the main
        // view 0 and the sidebar all 200.
        const qreal mainWidth = std::max<qreal>(0, w - metrics.sidebarMinWidth);
        const qreal sidebarWidth = std::min(metrics.sidebarMinWidth, w);
        return {QRectF(x0, y0, mainWidth, h), QRectF(x0 + mainWidth, y0, sidebarWidth, h)};
    }
    // With a main height of 500, bounds 700 high leave 200 for the sidebar; bounds 350 high go
    // wholly to the main view, and the sidebar gets height 0 at their lower edge.
    const qreal mainHeight = std::min(metrics.compactMainViewMinHeight, std::max<qreal>(0, h));
    const qreal sidebarHeight = std::max<qreal>(0, h - metrics.compactMainViewMinHeight);
    return {QRectF(x0, y0, w, mainHeight), QRectF(x0, y0 + mainHeight, w, sidebarHeight)};
}

TrailingSidebarContainer::TrailingSidebarContainer(TrailingSidebarMetrics metrics, QWidget* parent)
    : QLayout(parent), metrics_(metrics) {
    setContentsMargins(0, 0, 0, 0);
    std::cout << "[TrailingSidebarContainer] init" << std::endl;
}

// Deletes the layout items, which a layout owns; the widgets behind widget items belong to their
// parent and survive this.
TrailingSidebarContainer::~TrailingSidebarContainer() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void TrailingSidebarContainer::setRule(const ResponsiveRule& rule) {
    metrics_.rule = rule;
    // Also asks for a new layout pass, which then places the items by the new rule.
    invalidate();
}

void TrailingSidebarContainer::setSidebarOffset(qreal hiddenFraction, Edge edge) {
    hiddenFraction_ = hiddenFraction;
    edge_ = edge;
    if (parentWidget() != nullptr) setGeometry(geometry());
}

void TrailingSidebarContainer::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

// An index out of range gives null, which is how QLayout's callers find the end of the items.
QLayoutItem* TrailingSidebarContainer::itemAt(int index) const { return items_.value(index); }

QLayoutItem* TrailingSidebarContainer::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

int TrailingSidebarContainer::count() const { return static_cast<int>(items_.size()); }
QSize TrailingSidebarContainer::sizeHint() const { return {0, 0}; }
QSize TrailingSidebarContainer::minimumSize() const { return {0, 0}; }
Qt::Orientations TrailingSidebarContainer::expandingDirections() const { return Qt::Horizontal | Qt::Vertical; }

void TrailingSidebarContainer::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : items_) {
        // Positions count among the shown items only. With the main view hidden, the sidebar
        // becomes the first, fills the bounds and ignores the offset.
        if (!item->isEmpty()) shown.push_back(item);
    }
    if (shown.size() > 2) {
        std::cout << "[Warning]<TrailingSidebarContainer>: multiple views detected, ignore redundant views..."
                  << std::endl;
        // An item past the second would otherwise keep an earlier frame and could cover the other
        // two. Cutting the list to two also keeps the index into the frames below in range.
        for (std::size_t i = 2; i < shown.size(); ++i) shown[i]->setGeometry(QRect(rect.topLeft(), QSize(0, 0)));
        shown.resize(2);
    }
    const QRectF bounds(rect.marginsRemoved(contentsMargins()));
    const std::vector<QRectF> frames = trailingSidebarFrames(bounds, static_cast<int>(shown.size()), metrics_);
    // The frames are laid out left to right; the trailing edge is the left one in a right-to-left
    // interface, for the sidebar and for the way it slides out.
    const Qt::LayoutDirection direction =
        parentWidget() != nullptr ? parentWidget()->layoutDirection() : QGuiApplication::layoutDirection();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        QRectF frame = frames[i];
        if (i == 1 && hiddenFraction_ > 0) {
            if (edge_ == Edge::bottom) {
                frame.translate(0, hiddenFraction_ * frame.height());
            } else {
                // A sidebar 300 wide with a hidden fraction of 0.25 moves 75 to the right. The
                // shift comes before the mirroring, so the same sign serves both interface
                // directions.
                frame.translate(hiddenFraction_ * frame.width(), 0);
            }
        }
        shown[i]->setGeometry(visualRect(direction, bounds, frame).toRect());
    }
}

TrailingSidebarView::TrailingSidebarView(nuvlo::runtime::Published<bool>& sidebarVisibility, QWidget* master,
                                         QWidget* sidebar, QWidget* parent)
    : QWidget(parent), master_(master), sidebar_(sidebar) {
    container_ = new TrailingSidebarContainer({}, this);
    // The order matters: the container treats its first shown item as the main view and its second
    // as the sidebar.
    container_->addWidget(master_);
    container_->addWidget(sidebar_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    std::cout << "[TrailingSidebarView] refresh" << std::endl;
    shown_ = sidebarVisibility.get();
    // The starting state is taken without a transition.
    presence_.jumpTo(shown_ ? 1 : 0);
    sidebar_->setVisible(shown_);
    subscription_ = sidebarVisibility.subscribe([this](const bool& shown) { setSidebarShown(shown); });
    // A rule changed since the last pass is the one the next pass uses.
    onEnvironmentChange(this, [this] { container_->setRule(ResponsiveRule::shared()); });
}

Edge TrailingSidebarView::transitionEdge() const {
    return uiSizeClass(this) == UISizeClass::regular ? Edge::trailing : Edge::bottom;
}

bool TrailingSidebarView::isTransitioning() const { return presence_.isMovingAt(animationClock(this).now()); }

void TrailingSidebarView::setSidebarShown(bool shown) {
    std::cout << "[TrailingSidebarView] refresh" << std::endl;
    // A repeated value leaves a running transition alone instead of starting its 350 ms again.
    if (shown == shown_ && presence_.target() == (shown ? 1 : 0)) return;
    shown_ = shown;
    container_->setRule(ResponsiveRule::shared());
    nuvlo::runtime::Clock& clock = animationClock(this);
    presence_.animateTo(shown ? 1 : 0, clock.now(), kTransitionDuration, TimingCurve::easeInOut);
    // A transition reversed halfway still has its effect and reuses it; one that has come to rest
    // has dropped it.
    if (fade_ == nullptr) {
        fade_ = new QGraphicsOpacityEffect(sidebar_);
        sidebar_->setGraphicsEffect(fade_);
    }
    // Also needed when hiding or reversing: the layout skips a hidden widget, so nothing would be
    // seen to slide.
    sidebar_->setVisible(true);
    step();
    if (!ticker_) ticker_ = clock.scheduleRepeating(FrameTicker::kFrameInterval, [this] { step(); });
}

void TrailingSidebarView::step() {
    const auto now = animationClock(this).now();
    const qreal presence = presence_.valueAt(now);
    // Read again at each step, so a width class that changes during the transition also changes
    // the edge the sidebar moves along.
    const Edge edge = transitionEdge();
    if (fade_ != nullptr) fade_->setOpacity(presence);
    container_->setSidebarOffset(1 - presence, edge);
    if (presence_.isMovingAt(now)) return;
    ticker_.cancel();
    // At rest the sidebar draws without the fade, and a hidden one leaves the main view the room.
    sidebar_->setGraphicsEffect(nullptr);
    // Setting no effect has deleted the old one, so the pointer must be cleared before another
    // step could use it.
    fade_ = nullptr;
    // The offset goes back to 0 even for a sidebar about to be hidden, so no shift is left over
    // while the container is at rest.
    container_->setSidebarOffset(0, edge);
    sidebar_->setVisible(shown_);
}

QWidget* trailingSidebar(QWidget* view, nuvlo::runtime::Published<bool>& sidebarVisibility, QWidget* sidebar,
                         QWidget* parent) {
    // The caller gets the measuring container, not the TrailingSidebarView inside it.
    return responsive(new TrailingSidebarView(sidebarVisibility, view, sidebar), parent);
}

}  // namespace orvane::ui
