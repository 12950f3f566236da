#pragma once

// The arithmetic of the overlay's selection: pure functions on rectangles in the overlay's own
// space (points, origin at the monitor's top-left corner, y down).

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>

namespace nuvlo::capture {

// Which part of the selection an adjusting drag holds; center moves the whole selection.
enum class SelectionGrip { topLeading, top, topTrailing, leading, center, trailing, bottomLeading, bottom, bottomTrailing };

// The eight handles drawn on the frame, in drawing order (every grip except center).
inline constexpr std::array<SelectionGrip, 8> kSelectionHandles = {
    SelectionGrip::topLeading, SelectionGrip::top,           SelectionGrip::topTrailing, SelectionGrip::leading,
    SelectionGrip::trailing,   SelectionGrip::bottomLeading, SelectionGrip::bottom,      SelectionGrip::bottomTrailing,
};

// Sizes of the selection's interaction, in points.
inline constexpr qreal kMinimumSelectionSide = 30;  // adjusting never leaves a side shorter
inline constexpr qreal kGrabReach = 10;             // half the width of a grab band
inline constexpr qreal kSelectingDragDistance = 10; // a drag selects once it moved this far
inline constexpr qreal kAdjustingDragDistance = 5;  // an adjusting drag starts at this distance
inline constexpr qreal kFramePadding = 3;           // frame and move zone reach past the selection
inline constexpr qreal kHandleDiameter = 6;

// The pixel under a position in points, at `density` pixels per point. A pointer on a pixel
// reports that pixel's edge in points, which need not multiply back exactly (437 / 1.25 * 1.25
// may come out a hair under 437): a position within a 64th of a pixel before an edge is on it.
int pixelUnder(qreal points, qreal density);

// What a selecting drag from `start`, moved by `translation` so far, selects: every pixel (at
// `density` pixels per point) from the one under the press to the one under the pointer, both
// included, in either direction; its edges are those pixels' outer edges in points. Inclusive
// because a pointer cannot go past a screen's last pixel: a drag that ends on it takes it.
QRectF selectionFromDrag(QPointF start, QPointF translation, qreal density = 1);

// What a press at `press` grabs of `selection`; nothing when it is too far from every edge and
// from the inside.
std::optional<SelectionGrip> gripAt(const QRectF& selection, QPointF press);

// The selection after an adjusting drag holding `grip` moved by `translation`. `atGrab` is the
// selection when the drag began, `current` the one shown now; `monitor` the overlay's size, when
// known. A resized edge stops at the monitor's border and at the minimum size while the opposite
// edge stays where it was; a moved selection stops at the border with its size kept.
QRectF adjustedSelection(SelectionGrip grip, const QRectF& atGrab, const QRectF& current, QPointF translation,
                         std::optional<QSizeF> monitor);

// Where a handle's centre lies: a corner or the midpoint of an edge.
QPointF handleCenter(SelectionGrip grip, const QRectF& selection);

// True when the selection is shown at all (a line of zero height still is).
inline bool hasSelection(const QRectF& selection) { return selection.width() != 0 || selection.height() != 0; }

}  // namespace nuvlo::capture
