#include "Nuvlo_Capture/Shell/TrayMark.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace nuvlo::capture {

namespace {

const QColor kInk(0xA8, 0x55, 0xF7);

// The four-pointed spark centred on `centre`: long points on the axes, short ones between.
QPainterPath spark(QPointF centre, qreal outer, qreal inner) {
    QPainterPath path;
    for (int point = 0; point < 8; ++point) {
        const qreal angle = point * M_PI / 4 - M_PI / 2;
        const qreal radius = point % 2 == 0 ? outer : inner;
        const QPointF at = centre + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
        if (point == 0) path.moveTo(at);
        else path.lineTo(at);
    }
    path.closeSubpath();
    return path;
}

}  // namespace

QImage TrayMark::image(int size, bool loading) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Whole-pixel strokes on whole-pixel centres, so the brackets stay sharp at 16 and 22 pixels.
    const int stroke = std::max(2, int(std::lround(size / 8.0)));
    const qreal half = stroke / 2.0;
    const qreal near = half;
    const qreal far = size - half;
    const qreal arm = std::round(size * 0.34);
    QColor frameInk = kInk;
    if (loading) frameInk.setAlphaF(0.6);
    QPen pen(frameInk, stroke, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath corners;
    corners.moveTo(near, near + arm - half);
    corners.lineTo(near, near);
    corners.lineTo(near + arm - half, near);
    corners.moveTo(far - arm + half, near);
    corners.lineTo(far, near);
    corners.lineTo(far, near + arm - half);
    corners.moveTo(far, far - arm + half);
    corners.lineTo(far, far);
    corners.lineTo(far - arm + half, far);
    corners.moveTo(near + arm - half, far);
    corners.lineTo(near, far);
    corners.lineTo(near, far - arm + half);
    painter.drawPath(corners);

    // Loading: the frame alone, waiting for its spark.
    if (loading) return image;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInk);
    painter.drawPath(spark(QPointF(size / 2.0, size / 2.0), size * 0.27, size * 0.11));
    return image;
}

QIcon TrayMark::icon(bool loading) {
    QIcon icon;
    for (const int size : kSizes) icon.addPixmap(QPixmap::fromImage(image(size, loading)));
    return icon;
}

}  // namespace nuvlo::capture
