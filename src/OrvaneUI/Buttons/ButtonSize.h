#pragma once

// The padding scale and the three interaction colours shared by the kit's button styles. A size
// chooses padding only: fonts, control sizes and corner radii never depend on it.

#include <QColor>
#include <QMargins>

#include <array>

namespace orvane::ui {

enum class ButtonSize { xsmall, small, normal, large };

inline constexpr std::array<ButtonSize, 4> kAllButtonSizes{ButtonSize::xsmall, ButtonSize::small, ButtonSize::normal,
                                                           ButtonSize::large};

// A button's colours at rest, under the pointer and held down.
struct ButtonColor {
    QColor defaultColor;
    QColor hovered;
    QColor pressed;
    friend bool operator==(const ButtonColor&, const ButtonColor&) = default;
};

// The padding around a button's label, in points: top and bottom take the size's vertical
// amount; leading and trailing its horizontal amount, or the vertical one again for a square
// button, so that a square button is padded equally on every edge.
QMargins buttonPadding(ButtonSize size, bool square);

}  // namespace orvane::ui
