/*
 * Works out a button's corner radius from its shape kind and builds the matching outline for given
 * bounds.
 */
#include "OrvaneUI/Buttons/ButtonShape.h"

#include <QPainterPath>
#include <QRectF>

#include <algorithm>

namespace orvane::ui {

qreal ButtonShape::cornerRadius(const QRectF& bounds) const {
    switch (kind_) {
    // A negative radius counts as 0, which shape() draws as a plain rectangle.
    case Kind::roundedRectangle: return std::max<qreal>(radius_, 0);
    case Kind::automatic: return 8;
    case Kind::capsule: return std::min(bounds.width(), bounds.height()) / 2;
    case Kind::tile: return 0;
    }
    return 0;
}

QPainterPath ButtonShape::shape(const QRectF& bounds) const {
    QPainterPath path;
    // Limited to half the shorter side so opposite corners cannot overlap: the automatic 8 becomes
    // 5 in bounds of 40 by 10.
    const qreal radius = std::min(cornerRadius(bounds), std::min(bounds.width(), bounds.height()) / 2);
    if (radius <= 0) {
        path.addRect(bounds);
    } else {
        path.addRoundedRect(bounds, radius, radius);
    }
    return path;
}

}  // namespace orvane::ui
