#pragma once

// The arithmetic of the zoomable scroll view: the magnification that fits a document into the
// visible area with the zoom range around it, and the centring of a document smaller than the
// area. Kept apart from the widget so the numbers can be checked as tables.

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace orvane::ui {

struct ZoomRange {
    qreal fit;      // the magnification set on update
    qreal minimum;  // the smaller of 0.01 x fit and 0.01
    qreal maximum;  // the larger of 50 x fit and 10
    friend bool operator==(const ZoomRange&, const ZoomRange&) = default;
};

// The magnification limits a new scroll view starts with.
inline constexpr qreal kInitialMinimumMagnification = 0.1;
inline constexpr qreal kInitialMaximumMagnification = 20.0;

// `clipSize` is the size of the scroll view's visible area in its own points: the visible part
// of the document at magnification 1. (Measuring it in document points at the current
// magnification instead made every update undo the previous one: fit, then 1, then fit again.)
// Nothing when the document size is exactly zero, the area has no size yet, or no finite,
// positive fit exists. Equal ratios use the width's.
std::optional<ZoomRange> fitMagnification(const QSizeF& clipSize, const QSizeF& documentSize);

// The clip bounds to use for `proposed` (in document coordinates): in each axis where the bounds
// are larger than the document, the origin that puts the document in the middle; otherwise the
// proposed origin.
QRectF centeredClipBounds(const QRectF& proposed, const QSizeF& documentSize);

}  // namespace orvane::ui
