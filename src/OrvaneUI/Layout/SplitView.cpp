/*
 * Slides the sidebar column of a splitter open and shut, and draws the toolbar button that flips
 * the owner's visibility value. The button never touches the splitter: the toggle writes the
 * value, the splitter's subscription passes it to apply(), and apply() starts a slide or turns a
 * running one round. Timer steps then set both column widths until the animated width rests.
 * hiding_ marks a column that is still visible but on its way out. While the view is not visible,
 * a value takes effect at once without a slide.
 */
#include "OrvaneUI/Layout/SplitView.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QSplitterHandle>
#include <QVBoxLayout>

#include "OrvaneUI/Style/Animation.h"
#include "OrvaneUI/Style/KitColors.h"

namespace orvane::ui {

namespace {

using Visibility = NavigationSplitViewVisibilityCompatible;

// A one-point divider in the separator colour.
class ThinHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), separatorColor());
    }
};

}  // namespace

Visibility toggledColumnVisibility(Visibility visibility) {
    return visibility == Visibility::all ? Visibility::detailOnly : Visibility::all;
}

SplitView::SplitView(ColumnVisibilityBinding* columnVisibility, QWidget* sidebar, QWidget* detail, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), sidebarColumn_(new QWidget), sidebar_(sidebar), detail_(detail) {
    // The bounds of a drag belong to the column, not to the owner's sidebar widget.
    auto* column = new QVBoxLayout(sidebarColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sidebar_);
    sidebarColumn_->setMinimumWidth(kSidebarMinWidth);
    sidebarColumn_->setMaximumWidth(kSidebarMaxWidth);
    setHandleWidth(1);
    // Without this a drag past the column's minimum width would snap the sidebar shut.
    setChildrenCollapsible(false);
    addWidget(sidebarColumn_);
    addWidget(detail_);
    // When the window is resized, the detail view takes the difference and the sidebar keeps its
    // width.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    if (columnVisibility == nullptr) return;
    // last_ starts as all, so an initial all changes nothing, while detailOnly hides the column at
    // once because the view is not visible yet.
    apply(columnVisibility->get());
    subscription_ = columnVisibility->subscribe([this](const Visibility& visibility) { apply(visibility); });
}

QSplitterHandle* SplitView::createHandle() { return new ThinHandle(orientation(), this); }

// Asks for the column's own hidden flag, not isVisible(), so the answer is also right before the
// window is shown.
bool SplitView::isSidebarShown() const { return !sidebarColumn_->isHidden(); }

void SplitView::showEvent(QShowEvent* event) {
    QSplitter::showEvent(event);
    // Only the first show places the divider; a later one keeps the width the user has dragged.
    if (!dividerPlaced_) {
        dividerPlaced_ = true;
        placeDivider();
    }
}

void SplitView::placeDivider() {
    // The handle takes its share first: a view 801 wide leaves 800, split into 150 and 650. A view
    // narrower than the sidebar gives the detail 0, not a negative size.
    const int total = width() - handleWidth();
    setSizes({kSidebarWidth, std::max(0, total - kSidebarWidth)});
}

// automatic, all and doubleColumn all mean a shown sidebar here, so a change among them only
// updates last_.
void SplitView::apply(Visibility visibility) {
    if (visibility == last_) return;
    last_ = visibility;
    if (visibility == Visibility::detailOnly) {
        if (!sidebarColumn_->isHidden() && !hiding_) slideSidebar(false);
    } else if (sidebarColumn_->isHidden() || hiding_) {
        slideSidebar(true);
    }
}

// The column narrows to nothing and is then hidden, or is shown at nothing and widens to 150;
// meanwhile it may be narrower than a drag may make it. Before the view is shown it jumps.
void SplitView::slideSidebar(bool show) {
    hiding_ = !show;
    if (!isVisible()) {
        ticker_.cancel();
        // An interrupted slide may have left the minimum at 0, so the drag limit is restored here
        // too.
        sidebarColumn_->setMinimumWidth(kSidebarMinWidth);
        sidebarColumn_->setVisible(show);
        // Before the first show there is no settled width to divide; showEvent() does it then.
        if (show && dividerPlaced_) placeDivider();
        hiding_ = false;
        return;
    }
    nuvlo::runtime::Clock& clock = animationClock(this);
    // With no slide running, the start is the real width, which a drag may have changed: a sidebar
    // at 220 slides from 220 to 0. During a slide the animated value already holds the current
    // width and is left alone.
    if (!ticker_) {
        sidebarWidth_.jumpTo(sidebarColumn_->isHidden() ? 0 : sizes().value(0));
    }
    // The minimum of 140 would stop the column from getting narrower, and a splitter gives a
    // hidden widget no room, so both must change before the first step.
    sidebarColumn_->setMinimumWidth(0);
    sidebarColumn_->show();
    sidebarWidth_.animateTo(show ? kSidebarWidth : 0, clock.now(), kSlideDuration, TimingCurve::easeInOut);
    // Sets the starting width at once, so the column just shown does not wait for the first tick.
    slideStep();
    if (!ticker_) ticker_ = clock.scheduleRepeating(FrameTicker::kFrameInterval, [this] { slideStep(); });
}

void SplitView::slideStep() {
    const auto now = animationClock(this).now();
    const int sidebar = qRound(sidebarWidth_.valueAt(now));
    const int total = width() - handleWidth();
    setSizes({sidebar, std::max(0, total - sidebar)});
    if (sidebarWidth_.isMovingAt(now)) return;
    // The end width is already set here. The minimum returns for later drags, and a column that
    // slid out is hidden only now, since hiding it earlier would cut the slide short.
    ticker_.cancel();
    sidebarColumn_->setMinimumWidth(kSidebarMinWidth);
    if (hiding_) sidebarColumn_->hide();
    hiding_ = false;
}

SidebarToggleButton::SidebarToggleButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(tr("Toggle sidebar"));
    setAccessibleName(tr("Toggle sidebar"));
    setAttribute(Qt::WA_Hover);
}

void SidebarToggleButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovering_ = true;
    update();
}

void SidebarToggleButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovering_ = false;
    update();
}

void SidebarToggleButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Focus that comes back for another reason, such as the window being activated, draws no ring.
    keyboardFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    update();
}

void SidebarToggleButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    keyboardFocus_ = false;
    update();
}

void SidebarToggleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts a one-pixel outline on pixel centres and keeps it inside the
    // widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isDown() || hovering_) {
        QPainterPath background;
        background.addRoundedRect(bounds, 5, 5);
        painter.fillPath(background, withOpacity(systemGray(), isDown() ? 0.35 : 0.2));
    }
    if (hasFocus() && keyboardFocus_) {
        painter.setPen(QPen(accentColor(), 1.5));
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
    // A window outline with the leading column marked off.
    const QColor ink = isEnabled() ? secondaryLabelColor() : withOpacity(secondaryLabelColor(), 0.5);
    // In a 28 by 24 button the centre is (14, 12), so the symbol starts at (6, 5.5), the column
    // line stands at x 11.5 and the three strokes run from x 8 to 9.5.
    const QRectF symbol(bounds.center().x() - 8, bounds.center().y() - 6.5, 16, 13);
    painter.setPen(QPen(ink, 1.3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(symbol, 2.5, 2.5);
    painter.drawLine(QPointF(symbol.left() + 5.5, symbol.top()), QPointF(symbol.left() + 5.5, symbol.bottom()));
    painter.setPen(QPen(ink, 1.1, Qt::SolidLine, Qt::RoundCap));
    for (const qreal y : {3.5, 6.0, 8.5}) {
        painter.drawLine(QPointF(symbol.left() + 2, symbol.top() + y), QPointF(symbol.left() + 3.5, symbol.top() + y));
    }
}

NavigationSplitViewCompatible::NavigationSplitViewCompatible(ColumnVisibilityBinding* columnVisibility,
                                                             QWidget* sidebar, QWidget* detail, QWidget* parent)
    : QWidget(parent),
      columnVisibility_(columnVisibility),
      toolbar_(new QWidget),
      toggle_(new SidebarToggleButton),
      splitView_(new SplitView(columnVisibility, sidebar, detail)) {
    auto* bar = new QHBoxLayout(toolbar_);
    bar->setContentsMargins(8, 4, 8, 4);
    bar->addWidget(toggle_);
    bar->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(toolbar_);
    column->addWidget(splitView_, 1);
    connect(toggle_, &QAbstractButton::clicked, this, &NavigationSplitViewCompatible::toggleSidebar);
}

void NavigationSplitViewCompatible::toggleSidebar() {
    if (columnVisibility_ == nullptr) return;
    columnVisibility_->set(toggledColumnVisibility(columnVisibility_->get()));
}

NavigationSplitViewCompatible& NavigationSplitViewCompatible::removeSidebarToggle() {
    if (toolbar_ == nullptr) return *this;
    // The toggle is a child of the toolbar and is deleted with it, so both pointers are cleared; a
    // second call then returns early.
    delete toolbar_;
    toolbar_ = nullptr;
    toggle_ = nullptr;
    return *this;
}

}  // namespace orvane::ui
