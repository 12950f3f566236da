#pragma once

// Rounds the corners of the widget below it with antialiased edges: a child laid over that widget
// paints what lies outside the rounded rectangle in the colour around the card (the window's).
// A widget mask would cut the corners on whole pixels and leave the card's own background showing
// in a light fringe along each curve.

#include <QWidget>

namespace nuvlo::capture {

class CornerCover : public QWidget {
public:
    // Covers `covered`'s corners with `radius`; follows its geometry.
    CornerCover(QWidget* covered, qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* covered_;
    qreal radius_;
};

}  // namespace nuvlo::capture
