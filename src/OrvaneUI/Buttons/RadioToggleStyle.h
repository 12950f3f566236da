#pragma once

// A toggle drawn as a radio circle beside its label, in the family of the kit's checkbox: a
// 16-point circle with a 1-point outline in the secondary label colour when off, filled with the tint and a white dot
// when on, a 4-point ring of the tint at 0.1 while pressed, grey when disabled. A click (or
// Space or Return) turns it on; it never turns itself off.

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"

namespace orvane::ui {

// The kit's radio circle in `area` (26 points): `tint` fill and a white dot when on, a grey
// outline when off, grey when disabled, the pressed halo, and the focus ring around it.
struct RadioCircleLook {
    bool on = false;
    bool enabled = true;
    bool pressed = false;
    bool focusRing = false;
    QColor tint;
};
void drawRadioCircle(QPainter& painter, const QRectF& area, const RadioCircleLook& look);

class RadioToggleStyleView : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kCircleSide = 16;
    static constexpr qreal kDotSide = 6;
    static constexpr int kCircleArea = 26;

    RadioToggleStyleView(bool isOn, std::optional<QColor> color, QWidget* content, QWidget* parent = nullptr);

    bool isOn() const noexcept { return on_; }
    void setIsOn(bool isOn);
    bool isPressed() const noexcept { return pressed_; }
    // The circle's fill: the tint when on, nothing when off.
    QColor fillColor() const;
    QColor outlineColor() const;
    // Where the 26-point circle area sits in the view: at its leading edge.
    QRectF circleArea() const;

public slots:
    void setPressed(bool pressed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QColor tint() const;

    bool on_;
    bool pressed_ = false;
    std::optional<QColor> color_;
};

class RadioToggle : public PrimitiveButtonWrapper {
    Q_OBJECT

public:
    RadioToggle(bool isOn, std::optional<QColor> color, QWidget* label, QWidget* parent = nullptr);

    bool isOn() const { return view_->isOn(); }
    void setIsOn(bool isOn);
    RadioToggleStyleView* view() const noexcept { return view_; }

signals:
    // The user turned the toggle on.
    void turnedOn();

private:
    RadioToggleStyleView* view_;
};

struct RadioToggleStyle {
    std::optional<QColor> color;  // the accent colour when unset

    RadioToggle* makeBody(bool isOn, QWidget* label, QWidget* parent = nullptr) const;
    RadioToggle* makeBody(bool isOn, const QString& title, QWidget* parent = nullptr) const;
};

}  // namespace orvane::ui
