#include "Nuvlo_Capture/Overlay/SelectionTracker.h"

#include <cmath>

namespace nuvlo::capture {

namespace {
qreal distance(QPointF translation) { return std::hypot(translation.x(), translation.y()); }
}  // namespace

void SelectionTracker::press(QPointF location) {
    pressed_ = true;
    start_ = location;
    selectingActive_ = false;
    adjustingActive_ = false;
}

void SelectionTracker::move(QPointF location) {
    if (!pressed_) return;
    const QPointF translation = location - start_;
    if (!selectingActive_ && distance(translation) >= kSelectingDragDistance) selectingActive_ = true;
    if (!adjustingActive_ && distance(translation) >= kAdjustingDragDistance) adjustingActive_ = true;
    if (selectingActive_) changeSelecting(translation);
    if (adjustingActive_) changeAdjusting(translation);
}

void SelectionTracker::release(QPointF location) {
    if (!pressed_) return;
    move(location);
    pressed_ = false;
    if (selectingActive_) firstCapture_ = false;  // whether or not this overlay could select
    if (adjustingActive_) {
        grip_.reset();
        grabbed_ = false;
    }
    selectingActive_ = adjustingActive_ = false;
}

bool SelectionTracker::step(SelectionGrip grip, QPointF translation) {
    if (firstCapture_ || prevented_ || pressed_ || !hasSelection(selection_)) return false;
    selection_ = adjustedSelection(grip, selection_, selection_, translation, monitor_);
    return true;
}

void SelectionTracker::changeSelecting(QPointF translation) {
    if (!firstCapture_ || prevented_) return;
    if (!didBeginCapture_) {
        didBeginCapture_ = true;
        if (captureBegan_) captureBegan_();
    }
    selection_ = selectionFromDrag(start_, translation, density_);
    // The pointer goes no further than the monitor's last pixel; a drag that leaves the overlay
    // (onto another output) selects up to its edge.
    if (monitor_) selection_ = selection_.intersected(QRectF(QPointF(0, 0), *monitor_));
}

void SelectionTracker::changeAdjusting(QPointF translation) {
    // An overlay that lost the capture to another monitor keeps no selection of its own.
    if (firstCapture_ || prevented_) return;
    if (!grabbed_) {
        grabbed_ = true;
        atGrab_ = selection_;
        grip_ = gripAt(atGrab_, start_);
    }
    if (!grip_) return;
    selection_ = adjustedSelection(*grip_, atGrab_, selection_, translation, monitor_);
}

}  // namespace nuvlo::capture
