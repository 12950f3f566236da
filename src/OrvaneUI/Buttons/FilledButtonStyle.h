#pragma once

// The kit's primary button: a white label on a solid shape in the button colour, darkened a
// little under the pointer (fading over 0.2 s) and more while pressed, grey when disabled, with a
// spinner in place of the label while loading. Loading does not disable the button.

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

#include "OrvaneUI/Buttons/ButtonBodyView.h"
#include "OrvaneUI/Buttons/ButtonShape.h"
#include "OrvaneUI/Buttons/ButtonSize.h"

namespace orvane::ui {

class PrimitiveButtonWrapper;

struct FilledButtonStyle {
    static constexpr qreal kPressedBrightness = -0.1;
    static constexpr qreal kHoveredBrightness = -0.05;

    ButtonSize size = ButtonSize::normal;
    std::optional<QColor> color;  // the accent colour when unset
    bool block = false;
    bool loading = false;
    bool square = false;
    ButtonShape shape = ButtonShape::automatic();

    // A pressable button around `label` whose click runs `trigger`.
    PrimitiveButtonWrapper* makeBody(QWidget* label, std::function<void()> trigger, QWidget* parent = nullptr) const;
    // The same with a plain-text label.
    PrimitiveButtonWrapper* makeBody(const QString& title, std::function<void()> trigger,
                                     QWidget* parent = nullptr) const;
};

class FilledButtonStyleView : public ButtonBodyView {
    Q_OBJECT

public:
    FilledButtonStyleView(const FilledButtonStyle& style, QWidget* content, QWidget* parent = nullptr);

    // The brightness change the fill shows now: -0.1 pressed, else -0.05 scaled by the hover fade.
    qreal brightness() const;
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QColor bgColor() const;

    std::optional<QColor> color_;
    ButtonShape shape_;
};

}  // namespace orvane::ui
