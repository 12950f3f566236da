#include "OrvaneUI/Images/ZoomGeometry.h"

#include <algorithm>
#include <cmath>

namespace orvane::ui {

std::optional<ZoomRange> fitMagnification(const QSizeF& clipSize, const QSizeF& documentSize) {
    if (documentSize.width() == 0 && documentSize.height() == 0) return std::nullopt;
    if (clipSize.width() == 0 && clipSize.height() == 0) return std::nullopt;
    const qreal widthRatio = clipSize.width() / documentSize.width();
    const qreal heightRatio = clipSize.height() / documentSize.height();
    const qreal fit = heightRatio < widthRatio ? heightRatio : widthRatio;
    if (!std::isfinite(fit) || fit <= 0) return std::nullopt;
    return ZoomRange{fit, std::min(0.01 * fit, 0.01), std::max(50 * fit, 10.0)};
}

QRectF centeredClipBounds(const QRectF& proposed, const QSizeF& documentSize) {
    QRectF bounds = proposed;
    if (bounds.width() > documentSize.width()) bounds.moveLeft((documentSize.width() - bounds.width()) * 0.5);
    if (bounds.height() > documentSize.height()) bounds.moveTop((documentSize.height() - bounds.height()) * 0.5);
    return bounds;
}

}  // namespace orvane::ui
