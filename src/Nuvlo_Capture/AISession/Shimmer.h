#pragma once

// The shimmering placeholder of loading content: a shape in a faint foreground colour with a
// lighter band (30 % of the width) sweeping across it. One process-wide timer redraws the
// widgets that are shimmering and visible, so a long conversation with many loading images
// costs one timer, and nothing runs while none is on screen.

#include <QBrush>
#include <QColor>
#include <QRectF>
#include <QPainterPath>

class QPainter;
class QWidget;

namespace nuvlo::capture {

struct Shimmer {
    static constexpr double kBandSize = 0.3;
    static constexpr int kPeriodMs = 1400;
    static constexpr int kFrameMs = 33;
    static constexpr double kBaseAlpha = 0.12;
    static constexpr double kBandAlpha = 0.10;

    // Fills `shape` with the base colour and the band at the current phase.
    static void paint(QPainter& painter, const QPainterPath& shape, const QColor& foreground);
    static void paint(QPainter& painter, const QRectF& bounds, const QColor& foreground);
    // The base and the band at the current phase, across `bounds`.
    static QBrush brush(const QRectF& bounds, const QColor& foreground);
    // `widget` is redrawn on every frame while it is registered and visible.
    static void start(QWidget* widget);
    static void stop(QWidget* widget);
};

}  // namespace nuvlo::capture
