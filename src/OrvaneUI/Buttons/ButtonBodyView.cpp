/*
 * Handles the layout, press and hover state of button bodies, and swaps a label for a spinner
 * while loading. Enter and leave events feed setHovering, which starts a timed fade; the shown
 * fraction is computed from the clock whenever it is asked for, not stepped frame by frame.
 * Subclasses react through the change hooks, called after the new state is stored. The loadable
 * view works separately, overlaying a spinner that it creates and deletes as loading changes.
 */
#include "OrvaneUI/Buttons/ButtonBodyView.h"

#include <QHBoxLayout>
#include <QSizePolicy>

#include "OrvaneUI/Buttons/CircularProgressView.h"

namespace orvane::ui {

ButtonBodyView::ButtonBodyView(QWidget* content, ButtonSize size, bool block, bool square, HoverTracking tracking,
                               QWidget* parent)
    : QWidget(parent), content_(content), tracking_(tracking), ticker_(new FrameTicker(this, [this] {
          // The lambda goes through the virtual isMoving(), so a subclass with animations of its
          // own can override it to have them counted too.
          return isMoving();
      })) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(buttonPadding(size, square));
    row->setSpacing(0);
    // Equal stretches on both sides share the spare width and keep the content centred.
    if (block) row->addStretch(1);
    row->addWidget(content_, 0, Qt::AlignCenter);
    if (block) row->addStretch(1);
    // A button is as wide as its label, or narrower when it must be: the label then elides. A
    // square button keeps its size.
    setSizePolicy(block ? QSizePolicy::Expanding : square ? QSizePolicy::Fixed : QSizePolicy::Maximum,
                  QSizePolicy::Fixed);
    // Makes Qt repaint the widget when the pointer enters or leaves.
    setAttribute(Qt::WA_Hover);
}

void ButtonBodyView::setPressed(bool pressed) {
    if (pressed == pressed_) return;
    pressed_ = pressed;
    pressedChanged();
    update();
}

double ButtonBodyView::hoverFraction() const { return hover_.valueAt(now()); }

nuvlo::runtime::Clock::TimePoint ButtonBodyView::now() const { return animationClock(this).now(); }

bool ButtonBodyView::isMoving() const { return hover_.isMovingAt(now()); }

void ButtonBodyView::setHovering(bool hovering) {
    if (tracking_ == HoverTracking::whileEnabled && !isEnabled()) return;
    if (hovering == hovering_) return;
    hovering_ = hovering;
    // The fade is set up before the ticker starts, since the ticker's predicate reads hover_
    // through isMoving().
    hover_.animateTo(hovering ? 1 : 0, now(), kHoverAnimation, TimingCurve::easeOut);
    hoveringChanged();
    ticker_->start();
    update();
}

void ButtonBodyView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void ButtonBodyView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

LoadableButtonStyleView::LoadableButtonStyleView(bool loading, const QColor& color, QWidget* content, QWidget* parent)
    : QWidget(parent), color_(color), content_(content) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    // Hidden while loading but still measured, so the button keeps its size.
    QSizePolicy policy = content_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    content_->setSizePolicy(policy);
    // The wrapper takes over the label's policy, so an outer layout stretches or fixes it as it
    // would the label itself.
    setSizePolicy(policy);
    setLoading(loading);
}

void LoadableButtonStyleView::setLoading(bool loading) {
    // Stops only when the flag and the spinner both match the request, so a repeated true cannot
    // create a second spinner. When constructed with false it returns here and leaves the
    // content's visibility untouched.
    if (loading == loading_ && (spinner_ != nullptr) == loading) return;
    loading_ = loading;
    content_->setVisible(!loading_);
    if (loading_) {
        spinner_ = new CircularProgressView(this);
        // Size comes before placeSpinner, which centres by the size hint.
        spinner_->size(kSpinnerSize).strokeColor(color_);
        placeSpinner();
        // A child added to a parent that is already visible stays hidden until shown explicitly.
        spinner_->show();
    } else {
        delete spinner_;
        spinner_ = nullptr;
    }
}

void LoadableButtonStyleView::placeSpinner() {
    if (spinner_ == nullptr) return;
    const QSize hint = spinner_->sizeHint();
    // The spinner is positioned by hand because it is outside the layout, where it would add to
    // the button's size. A hint 14 wide in a width of 100 starts at x = 43. resizeEvent has to
    // repeat this.
    spinner_->setGeometry((width() - hint.width()) / 2, (height() - hint.height()) / 2, hint.width(), hint.height());
}

void LoadableButtonStyleView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSpinner();
}

}  // namespace orvane::ui
