#pragma once

// Placement of the result toolbar and the copy card, and the pixel rectangle a selection cuts out
// of a monitor's frozen image. Pure functions; rectangles in the overlay's space (points, y down)
// unless they say pixels.

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

namespace nuvlo::capture {

inline constexpr qreal kToolbarGap = 10;             // between the selection and the toolbar
inline constexpr qreal kToolbarBottomReserve = 80;   // the toolbar never starts lower than this above the bottom
inline constexpr qreal kToolbarMinimumWidth = 300;
inline constexpr qreal kCopyCardSide = 180;

// The top of the toolbar: under the selection, but never within 80 pt of the monitor's bottom.
qreal toolbarOffsetY(const QRectF& selection, std::optional<qreal> monitorHeight);

// The toolbar capsule of size `capsule`. It sits at the trailing end of a frame at least 300 pt
// wide whose right edge is on the selection's right edge, or which is centred under a narrower
// selection. A selection near the monitor's left or right edge would push it off the monitor, and
// its buttons out of reach: it is moved back onto the monitor (of size `monitor`, when known).
QRectF toolbarRect(const QRectF& selection, QSizeF capsule, std::optional<QSizeF> monitor);

// The one rule that turns a selection in points into the pixels of a monitor's frozen picture
// (rows from the top), for every backend and scale. `scale` is the picture's pixels per point.
// Each edge of the selection goes to the pixel boundary at or before it (pixelUnder), the same
// way on all four edges. A selecting drag's edges are its end pixels' outer edges
// (selectionFromDrag), so a drag from the pointer on pixel (375, 250) to the pointer on pixel
// (625, 437) holds the 251x188 pixels from (375, 250) to (625, 437), both included, at any scale.
// Cut to the image; nothing when no pixel remains (an empty or off-image selection).
std::optional<QRect> pixelCropRect(const QRectF& selection, qreal scale, QSize image);

// The copy card's frame on `monitor` (global logical coordinates, y down): centred across, its
// centre a quarter of the monitor's height above the bottom edge.
QRectF copyCardFrame(const QRectF& monitor);

}  // namespace nuvlo::capture
