#include "Nuvlo_Capture/Windows/LogoView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "NuvloUI/NuvloColor.h"
#include "NuvloUI/Qt/QtColor.h"
#include "OrvaneUI/Style/Animation.h"
#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::capture {

namespace {

QPainterPath roundedSquare(QPointF centre, qreal size) {
    QPainterPath path;
    path.addRoundedRect(QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size), size / 4.6, size / 4.6);
    return path;
}

}  // namespace

LogoView::LogoView(Geometry geometry, QWidget* parent) : QWidget(parent), geometry_(geometry) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

qreal LogoView::extent(const Geometry& geometry) {
    const qreal s = geometry.size;
    const qreal shift = std::max(0.15, std::abs(geometry.offsetScale)) * s;
    return s + 2 * shift + s / 10;
}

void LogoView::paint(QPainter& painter, QPointF centre, const Geometry& geometry, const QColor& outline) {
    const qreal s = geometry.size;
    if (s <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal lineWidth = s / 10;

    // Back layer: the dashed outline, down and to the left.
    const QPointF backCentre = centre + QPointF(-0.15 * s, 0.15 * s);
    QPen dashed(outline, lineWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setMiterLimit(10);
    const auto [dash, gap] = dashPattern(s);
    // Qt measures dashes in line widths.
    dashed.setDashPattern({dash / lineWidth, gap / lineWidth});
    dashed.setDashOffset((geometry.dashPhaseOffset + 8) / lineWidth);
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedSquare(backCentre, s));

    // Front layer: the purple square with its outline and the letter, up and to the right.
    const QPointF frontCentre = centre + QPointF(geometry.offsetScale * s, -geometry.offsetScale * s);
    QPen solid(outline, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    solid.setMiterLimit(10);
    painter.setPen(solid);
    painter.setBrush(ui::toQColor(ui::colorFromHex(kPurple)));
    painter.drawPath(roundedSquare(frontCentre, s));

    // The letter: an "N" in a frame 0.9 s wide and 0.75 s high, on a grid of 200 units per s.
    const qreal unit = s / 200;
    const QPointF frameOrigin = frontCentre - QPointF(0.45 * s, 0.375 * s);
    const auto at = [&](qreal x, qreal y) { return frameOrigin + QPointF(x * unit, y * unit); };
    QPainterPath letter;
    letter.moveTo(at(45, 130));
    letter.lineTo(at(45, 20));
    letter.lineTo(at(135, 130));
    letter.lineTo(at(135, 20));
    painter.setPen(QPen(Qt::white, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(letter);
    painter.restore();
}

void LogoView::setGeometryValues(const Geometry& geometry) {
    geometry_ = geometry;
    updateGeometry();
    update();
}

void LogoView::startAnimation() {
    start_ = orvane::ui::animationClock(this).now();
    if (!ticker_) ticker_ = new orvane::ui::FrameTicker(this, [this] { return start_.has_value(); });
    ticker_->start();
}

qreal LogoView::currentDashPhaseOffset() const {
    if (!start_) return geometry_.dashPhaseOffset;
    const auto elapsed = orvane::ui::animationClock(this).now() - *start_;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    return geometry_.dashPhaseOffset + seconds * 10;
}

QSize LogoView::sizeHint() const {
    const int side = static_cast<int>(std::ceil(extent(geometry_)));
    return {side, side};
}

void LogoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Geometry shown = geometry_;
    shown.dashPhaseOffset = currentDashPhaseOffset();
    // Black outlines as drawn by design; on a dark window they take the text colour so the mark
    // stays visible.
    const QColor outline = orvane::ui::isDarkPalette(palette()) ? orvane::ui::primaryLabelColor() : QColor(Qt::black);
    paint(painter, QRectF(rect()).center(), shown, outline);
}

}  // namespace nuvlo::capture
