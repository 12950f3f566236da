#pragma once

// Outlined buttons: the label in a tint colour inside a thin rounded border of that colour,
// padded by the button size (OutlinedButtonStyleView draws it). The button style tracks presses
// and runs the action on a completed click; the menu button style dresses a menu button the
// same way, in the accent colour, and opens its menu.

#include <QColor>
#include <QString>

#include <functional>

#include "OrvaneUI/Buttons/ButtonSize.h"

class QMenu;
class QWidget;

namespace orvane::ui {

class OutlinedMenu;
class PrimitiveButtonWrapper;

struct OutlinedButtonStyle {
    // Colours left unset follow the palette: the label colour for the content and border, and
    // that colour at 0.1 under the pointer and at 0.5 while pressed.
    ButtonColor colors;
    ButtonSize size = ButtonSize::normal;
    bool block = false;
    bool square = false;

    // A pressable outlined button around `label` whose click runs `trigger`.
    PrimitiveButtonWrapper* makeBody(QWidget* label, std::function<void()> trigger, QWidget* parent = nullptr) const;
    PrimitiveButtonWrapper* makeBody(const QString& title, std::function<void()> trigger,
                                     QWidget* parent = nullptr) const;
};

struct OutlinedMenuButtonStyle {
    // Accent colour content and border; the accent colour at 0.5 under the pointer (0.1 is the
    // pressed tint, which a menu button never shows).
    static ButtonColor defaultColors();

    ButtonColor colors = defaultColors();
    ButtonSize size = ButtonSize::normal;
    bool block = false;
    bool square = false;

    // A button showing `label` in the outlined look that opens `menu` below itself. Takes both.
    OutlinedMenu* makeBody(QWidget* label, QMenu* menu, QWidget* parent = nullptr) const;
};

}  // namespace orvane::ui
