#pragma once

// The selection of one overlay and the two drags that change it, apart from any widget: the
// selecting drag draws the first region; after it ended, adjusting drags move the region or
// resize it by a handle. Both drags watch every press at once, each starting only after the
// pointer moved its own minimum distance from the press.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

#include "Nuvlo_Capture/Overlay/SelectionGeometry.h"

namespace nuvlo::capture {

class SelectionTracker {
public:
    // Called once, when the first selecting drag on this overlay begins.
    explicit SelectionTracker(std::function<void()> captureBegan = {}) : captureBegan_(std::move(captureBegan)) {}

    void press(QPointF location);
    void move(QPointF location);
    void release(QPointF location);

    // Another overlay holds the capture: this one no longer selects.
    void preventCapture() {
        if (!didBeginCapture_) prevented_ = true;
    }
    void setMonitorSize(std::optional<QSizeF> size) { monitor_ = size; }
    // The frozen picture's pixels per point: a selecting drag takes whole pixels of it.
    void setPixelDensity(qreal density) { density_ = density > 0 ? density : 1; }
    // A keyboard step once the first selection is made: moves the selection (center) or the
    // edges `grip` holds by `translation`, within the limits of an adjusting drag. False when
    // there is nothing to change (no selection yet, another overlay holds it, a drag is on).
    bool step(SelectionGrip grip, QPointF translation);
    // Used before the first drag (a preview or a restored selection).
    void setSelection(const QRectF& selection) { selection_ = selection; }

    const QRectF& selection() const noexcept { return selection_; }
    bool isFirstCapture() const noexcept { return firstCapture_; }
    bool didBeginCapture() const noexcept { return didBeginCapture_; }
    bool isPrevented() const noexcept { return prevented_; }
    std::optional<SelectionGrip> heldGrip() const noexcept { return grip_; }
    bool isDragging() const noexcept { return pressed_; }

private:
    void changeSelecting(QPointF translation);
    void changeAdjusting(QPointF translation);

    std::function<void()> captureBegan_;
    std::optional<QSizeF> monitor_;
    qreal density_ = 1;
    QRectF selection_;
    QRectF atGrab_;
    std::optional<SelectionGrip> grip_;
    bool grabbed_ = false;  // the current adjusting drag classified its press
    bool firstCapture_ = true;
    bool didBeginCapture_ = false;
    bool prevented_ = false;

    bool pressed_ = false;
    QPointF start_;
    bool selectingActive_ = false;
    bool adjustingActive_ = false;
};

}  // namespace nuvlo::capture
