/*
 * Computes the size and position of the viewer window from plain rectangles, without touching a
 * window.
 */
#include "OrvaneUI/Images/ImageViewerGeometry.h"

#include <algorithm>
#include <cmath>

namespace orvane::ui {

QSize imageViewerContentSize(const QRect& screenFrame, std::optional<QSizeF> imageSize) {
    const qreal maxWidth = kImageViewerScreenShare * screenFrame.width();
    const qreal maxHeight = kImageViewerScreenShare * screenFrame.height();
    const bool usable = imageSize && imageSize->width() > 0 && imageSize->height() > 0;
    // Each direction is capped by itself, so the image's proportions may be lost: on a 1000 by 800
    // screen, an image of 2000 by 400 gives 900 by 400.
    const qreal width = usable ? std::min(maxWidth, imageSize->width()) : maxWidth;
    const qreal height = usable ? std::min(maxHeight, imageSize->height()) : maxHeight;
    return {static_cast<int>(std::floor(width)), static_cast<int>(std::floor(height))};
}

QRect imageViewerWindowFrame(const QRect& screenFrame, std::optional<QSizeF> imageSize) {
    QRect frame(QPoint(0, 0), imageViewerContentSize(screenFrame, imageSize));
    frame.moveCenter(screenFrame.center());
    return frame;
}

}  // namespace orvane::ui
