#pragma once

// The kit's borderless button: the label in the style's colour on nothing, with a faint fill of
// that colour in the button's shape under the pointer (15 %, fading over 0.2 s) or while
// pressed (10 %). A disabled button shows no fill but keeps its label colour.

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

#include "OrvaneUI/Buttons/ButtonBodyView.h"
#include "OrvaneUI/Buttons/ButtonShape.h"
#include "OrvaneUI/Buttons/ButtonSize.h"

namespace orvane::ui {

class PrimitiveButtonWrapper;

struct TextButtonStyle {
    static constexpr qreal kPressedOpacity = 0.1;
    static constexpr qreal kHoveredOpacity = 0.15;

    ButtonSize size = ButtonSize::normal;
    std::optional<QColor> color;  // the primary label colour when unset
    bool block = false;
    bool loading = false;
    bool square = false;  // the label sits in a square, padded equally on every edge
    ButtonShape shape = ButtonShape::automatic();

    PrimitiveButtonWrapper* makeBody(QWidget* label, std::function<void()> trigger, QWidget* parent = nullptr) const;
    PrimitiveButtonWrapper* makeBody(const QString& title, std::function<void()> trigger,
                                     QWidget* parent = nullptr) const;
};

class TextButtonStyleView : public ButtonBodyView {
    Q_OBJECT

public:
    TextButtonStyleView(const TextButtonStyle& style, QWidget* content, QWidget* parent = nullptr);

    // The opacity of the fill now.
    qreal fillOpacity() const;
    QColor color() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::optional<QColor> color_;
    ButtonShape shape_;
};

}  // namespace orvane::ui
