#include "Nuvlo_Capture/Overlay/SelectionGeometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "OrvaneUI/Desktop/ScreenGeometry.h"

namespace nuvlo::capture {

using orvane::ui::rectMidpoint;

namespace {

// Half-open [low, high); empty when low > high (a selection narrower than two grab bands).
bool within(qreal value, qreal low, qreal high) { return low <= value && value < high; }

enum class Band { low, middle, high, inner, none };

// Where a coordinate falls against a selection's extent along one axis, first match wins.
Band bandOf(qreal value, qreal min, qreal mid, qreal max) {
    if (within(value, min - kGrabReach, min + kGrabReach)) return Band::low;
    if (within(value, mid - kGrabReach, mid + kGrabReach)) return Band::middle;
    if (within(value, max - kGrabReach, max + kGrabReach)) return Band::high;
    if (within(value, min + kGrabReach, max - kGrabReach)) return Band::inner;
    return Band::none;
}

// How an adjusting drag changes one axis of the selection.
enum class AxisRole { keep, leadingEdge, trailingEdge, move };

struct Extent {
    qreal min;
    qreal size;
};

Extent adjustAxis(AxisRole role, Extent atGrab, Extent current, qreal translation, std::optional<qreal> limit) {
    Extent result = current;
    switch (role) {
    case AxisRole::leadingEdge: {
        // The far edge is where it was when the drag began; only the held edge moves.
        const qreal far = atGrab.min + atGrab.size;
        qreal near = std::max(atGrab.min + translation, qreal(0));
        if (far - near < kMinimumSelectionSide) near = far - kMinimumSelectionSide;
        result = {std::max(near, qreal(0)), std::max(far - near, kMinimumSelectionSide)};
        return result;
    }
    case AxisRole::trailingEdge: {
        const qreal near = atGrab.min;
        qreal far = atGrab.min + atGrab.size + translation;
        if (limit) far = std::min(far, *limit);
        if (far - near < kMinimumSelectionSide) far = near + kMinimumSelectionSide;
        result = {near, far - near};
        break;
    }
    case AxisRole::move:
        result = {atGrab.min + translation, std::max(current.size, kMinimumSelectionSide)};
        break;
    case AxisRole::keep:
        result.size = std::max(result.size, kMinimumSelectionSide);
        break;
    }
    // A selection larger than the monitor ends up starting left of (or above) it; nothing
    // shrinks a moved selection.
    if (result.min < 0) result.min = 0;
    if (limit && result.min + result.size > *limit) result.min = *limit - result.size;
    return result;
}

struct GripRoles {
    AxisRole horizontal;
    AxisRole vertical;
};

GripRoles rolesOf(SelectionGrip grip) {
    using enum SelectionGrip;
    using R = AxisRole;
    switch (grip) {
    case topLeading: return {R::leadingEdge, R::leadingEdge};
    case top: return {R::keep, R::leadingEdge};
    case topTrailing: return {R::trailingEdge, R::leadingEdge};
    case leading: return {R::leadingEdge, R::keep};
    case center: return {R::move, R::move};
    case trailing: return {R::trailingEdge, R::keep};
    case bottomLeading: return {R::leadingEdge, R::trailingEdge};
    case bottom: return {R::keep, R::trailingEdge};
    case bottomTrailing: return {R::trailingEdge, R::trailingEdge};
    }
    return {R::keep, R::keep};
}

}  // namespace

int pixelUnder(qreal points, qreal density) {
    constexpr double kOnBoundary = 1.0 / 64;
    return int(std::floor(points * density + kOnBoundary));
}

QRectF selectionFromDrag(QPointF start, QPointF translation, qreal density) {
    if (!(density > 0)) density = 1;
    const QPointF end = start + translation;
    const auto span = [density](qreal a, qreal b) {
        const int first = pixelUnder(std::min(a, b), density), last = pixelUnder(std::max(a, b), density);
        return std::pair<qreal, qreal>(first / density, (last + 1) / density);
    };
    const auto [left, right] = span(start.x(), end.x());
    const auto [top, bottom] = span(start.y(), end.y());
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

std::optional<SelectionGrip> gripAt(const QRectF& selection, QPointF press) {
    using enum SelectionGrip;
    const QPointF mid = rectMidpoint(selection);
    const Band column = bandOf(press.x(), selection.left(), mid.x(), selection.x() + selection.width());
    const Band row = bandOf(press.y(), selection.top(), mid.y(), selection.y() + selection.height());
    // Columns: low = leading, middle and inner = center, high = trailing, none.
    const int columnIndex = column == Band::low ? 0 : column == Band::high ? 2 : column == Band::none ? 3 : 1;
    using Row = std::array<std::optional<SelectionGrip>, 4>;
    static constexpr Row topRow = {topLeading, top, topTrailing, std::nullopt};
    static constexpr Row middleRow = {leading, center, trailing, std::nullopt};
    static constexpr Row bottomRow = {bottomLeading, bottom, bottomTrailing, std::nullopt};
    static constexpr Row innerRow = {center, center, center, center};
    switch (row) {
    case Band::low: return topRow[columnIndex];
    case Band::middle: return middleRow[columnIndex];
    case Band::high: return bottomRow[columnIndex];
    case Band::inner: return innerRow[columnIndex];
    case Band::none: return middleRow[columnIndex];
    }
    return std::nullopt;
}

QRectF adjustedSelection(SelectionGrip grip, const QRectF& atGrab, const QRectF& current, QPointF translation,
                         std::optional<QSizeF> monitor) {
    const GripRoles roles = rolesOf(grip);
    const Extent x = adjustAxis(roles.horizontal, {atGrab.x(), atGrab.width()}, {current.x(), current.width()}, translation.x(),
                                monitor ? std::optional(monitor->width()) : std::nullopt);
    const Extent y = adjustAxis(roles.vertical, {atGrab.y(), atGrab.height()}, {current.y(), current.height()}, translation.y(),
                                monitor ? std::optional(monitor->height()) : std::nullopt);
    return {x.min, y.min, x.size, y.size};
}

QPointF handleCenter(SelectionGrip grip, const QRectF& selection) {
    using enum SelectionGrip;
    const QPointF mid = rectMidpoint(selection);
    const qreal left = selection.x(), right = selection.x() + selection.width();
    const qreal top_ = selection.y(), bottom_ = selection.y() + selection.height();
    switch (grip) {
    case topLeading: return {left, top_};
    case top: return {mid.x(), top_};
    case topTrailing: return {right, top_};
    case leading: return {left, mid.y()};
    case center: return mid;
    case trailing: return {right, mid.y()};
    case bottomLeading: return {left, bottom_};
    case bottom: return {mid.x(), bottom_};
    case bottomTrailing: return {right, bottom_};
    }
    return mid;
}

}  // namespace nuvlo::capture
