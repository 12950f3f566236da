#include "Nuvlo_Capture/Overlay/ResultGeometry.h"

#include "Nuvlo_Capture/Overlay/SelectionGeometry.h"

#include <algorithm>
#include <cmath>

namespace nuvlo::capture {

qreal toolbarOffsetY(const QRectF& selection, std::optional<qreal> monitorHeight) {
    const qreal underSelection = selection.y() + selection.height() + kToolbarGap;
    return std::min(monitorHeight ? *monitorHeight - kToolbarBottomReserve : qreal(0), underSelection);
}

QRectF toolbarRect(const QRectF& selection, QSizeF capsule, std::optional<QSizeF> monitor) {
    const qreal frameWidth = std::max(capsule.width(), kToolbarMinimumWidth);
    const qreal frameX = selection.width() >= frameWidth ? selection.x() + selection.width() - frameWidth
                                                         : selection.x() + (selection.width() - frameWidth) / 2;
    qreal x = frameX + frameWidth - capsule.width();
    if (monitor) x = std::max(qreal(0), std::min(x, monitor->width() - capsule.width()));
    const std::optional<qreal> monitorHeight = monitor ? std::optional<qreal>(monitor->height()) : std::nullopt;
    return {x, toolbarOffsetY(selection, monitorHeight), capsule.width(), capsule.height()};
}

namespace {

// The pixel boundary at or before `points` (see pixelCropRect).
double pixelEdge(qreal points, qreal scale) { return pixelUnder(points, scale); }

}  // namespace

std::optional<QRect> pixelCropRect(const QRectF& selection, qreal scale, QSize image) {
    if (!(scale > 0)) scale = 1;
    const QRectF normal = selection.normalized();
    const double left = pixelEdge(normal.left(), scale), top = pixelEdge(normal.top(), scale);
    const double right = pixelEdge(normal.left() + normal.width(), scale);
    const double bottom = pixelEdge(normal.top() + normal.height(), scale);
    if (!(right > left) || !(bottom > top)) return std::nullopt;
    const double clampedLeft = std::max(left, 0.0), clampedTop = std::max(top, 0.0);
    const double clampedRight = std::min(right, double(image.width())), clampedBottom = std::min(bottom, double(image.height()));
    if (!(clampedRight > clampedLeft) || !(clampedBottom > clampedTop)) return std::nullopt;
    return QRect(int(clampedLeft), int(clampedTop), int(clampedRight - clampedLeft), int(clampedBottom - clampedTop));
}

QRectF copyCardFrame(const QRectF& monitor) {
    const qreal centerX = monitor.x() + monitor.width() / 2;
    const qreal centerY = monitor.y() + monitor.height() * 0.75;
    return {centerX - kCopyCardSide / 2, centerY - kCopyCardSide / 2, kCopyCardSide, kCopyCardSide};
}

}  // namespace nuvlo::capture
