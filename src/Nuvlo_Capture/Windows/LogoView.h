#pragma once

// The application's mark drawn from shapes at any size: a dashed outline square, down and to the
// left, behind a filled purple square with a white "N" drawn in strokes. Every measure is a
// fraction of the squares' side. Animated, the dashes travel along the outline: ten points a
// second on the animation clock of the widget tree, counted from when the animation started.

#include <QWidget>

#include <optional>

#include "NuvloRuntime/Clock.h"

class QPainter;

namespace orvane::ui {
class FrameTicker;
}

namespace nuvlo::capture {

class LogoView : public QWidget {
    Q_OBJECT

public:
    struct Geometry {
        qreal size = 80;
        qreal offsetScale = 0.1;
        qreal dashPhaseOffset = 0;
    };

    static constexpr const char* kPurple = "A855F7";

    explicit LogoView(Geometry geometry, QWidget* parent = nullptr);

    // Draws the mark with the centre of the two squares' stack at `centre`; `outline` is the
    // colour of the outlines.
    static void paint(QPainter& painter, QPointF centre, const Geometry& geometry, const QColor& outline);
    // The side of the square that holds the mark with both layers moved and their outlines.
    static qreal extent(const Geometry& geometry);
    // The dash pattern of the back outline, in points: dash, gap.
    static std::pair<qreal, qreal> dashPattern(qreal size) { return {size / 3.5, size / 7}; }

    const Geometry& geometry() const noexcept { return geometry_; }
    void setGeometryValues(const Geometry& geometry);

    // Moves the dashes from now on, ten points a second of the widget's animation clock.
    void startAnimation();
    bool isAnimating() const noexcept { return start_.has_value(); }
    // The dash phase offset shown now.
    qreal currentDashPhaseOffset() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Geometry geometry_;
    std::optional<runtime::Clock::TimePoint> start_;
    orvane::ui::FrameTicker* ticker_ = nullptr;
};

}  // namespace nuvlo::capture
