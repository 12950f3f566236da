#pragma once

// The body of an outlined button: the label in the button colour inside a thin rounded border
// of that colour, on a tint while hovered or pressed (pressed wins). Hover and press changes
// fade over 0.2 s. It tracks the pointer also while disabled, but a disabled body is drawn in
// grey without a tint, as the kit's other disabled buttons are. A focus ring shows while the
// widget around it (its press tracking) has the keyboard focus.

#include "OrvaneUI/Buttons/ButtonBodyView.h"

namespace orvane::ui {

class OutlinedButtonStyleView : public ButtonBodyView {
    Q_OBJECT

public:
    static constexpr qreal kCornerRadius = 8;
    static constexpr qreal kBorderWidth = 1;

    OutlinedButtonStyleView(bool isPressed, const ButtonColor& colors, ButtonSize size, bool block, bool square,
                            QWidget* content, QWidget* parent = nullptr);

    const ButtonColor& colors() const noexcept { return colors_; }
    // The tint behind the label now.
    QColor backgroundColor() const;
    // The colour of the label and the border now.
    QColor contentColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void pressedChanged() override;
    void hoveringChanged() override;
    bool isMoving() const override;

private:
    // The colours as drawn: unset ones from the palette.
    ButtonColor shownColors() const;
    QColor targetBackground() const;
    void retarget();

    ButtonColor colors_;
    AnimatedColor background_;
};

}  // namespace orvane::ui
