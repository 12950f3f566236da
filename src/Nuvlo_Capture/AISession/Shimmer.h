#pragma once

// The shimmering placeholder of loading content: a shape in a faint foreground colour with a
// lighter band (30 % of the width) sweeping across it. One process-wide timer redraws the
// widgets that are shimmering and visible, so a long conversation with many loading images
// costs one timer, and nothing runs while none is on screen.

#include <QColor>
#include <QPainterPath>

class QPainter;
class QWidget;

namespace nuvlo::capture {

struct Shimmer {
    static constexpr double kBandSize = 0.3;
    static constexpr int kPeriodMs = 1400;
    static constexpr int kFrameMs = 33;

    // Fills `shape` with the base colour and the band at the current phase.
    static void paint(QPainter& painter, const QPainterPath& shape, const QColor& foreground);
    // `widget` is redrawn on every frame while it is registered and visible.
    static void start(QWidget* widget);
    static void stop(QWidget* widget);
};

}  // namespace nuvlo::capture
