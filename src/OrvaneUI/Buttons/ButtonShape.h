#pragma once

// The outline of kit buttons. Qt has no continuous (smooth) corner curve; the rounded forms
// use circular corners of the same radius, which match it to within a fraction of a point at
// button sizes.

#include <QtGlobal>

class QPainterPath;
class QRectF;

namespace orvane::ui {

class ButtonShape {
public:
    enum class Kind { roundedRectangle, automatic, capsule, tile };

    static ButtonShape roundedRectangle(qreal cornerRadius) { return {Kind::roundedRectangle, cornerRadius}; }
    static ButtonShape automatic() { return {Kind::automatic, 0}; }
    static ButtonShape capsule() { return {Kind::capsule, 0}; }
    static ButtonShape tile() { return {Kind::tile, 0}; }

    Kind kind() const noexcept { return kind_; }
    // The radius of the corners in `bounds`: the given one, 8 for automatic, half the shorter
    // side for a capsule, 0 for a tile.
    qreal cornerRadius(const QRectF& bounds) const;
    // The concrete shape filling `bounds`.
    QPainterPath shape(const QRectF& bounds) const;

    friend bool operator==(const ButtonShape&, const ButtonShape&) = default;

private:
    ButtonShape(Kind kind, qreal radius) : kind_(kind), radius_(radius) {}
    Kind kind_;
    qreal radius_;
};

}  // namespace orvane::ui
