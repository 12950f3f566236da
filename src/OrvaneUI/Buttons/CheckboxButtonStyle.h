#pragma once

// A small square checkbox with its label beside it, in three statuses. The button style shows
// a status its owner keeps (a click runs the button's action; the owner then sets the new
// status); the toggle keeps an on state of its own (and an optional mixed one) and flips it on
// a click. Both draw through CheckboxButtonStyleView: a 16-point box with radius 4 and a 1-point
// outline, grey when unchecked and in the tint otherwise, a tint fill of 0.1 (0.2 under the
// pointer) and a bold check mark or minus; a held press adds a 4-point ring of the tint at 0.1.
// The box takes a 26-point square; a disabled checkbox is drawn in grey.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"

namespace orvane::ui {

enum class CheckboxStatus { checked, unchecked, indeterminate };

// Everything drawn for one state of the box.
struct CheckboxLook {
    enum class Symbol { none, checkmark, minus };
    QColor outline;
    QColor fill;  // transparent for none
    Symbol symbol = Symbol::none;
    QColor symbolColor;
    std::optional<QColor> pressedRing;
    friend bool operator==(const CheckboxLook&, const CheckboxLook&) = default;

    static CheckboxLook of(CheckboxStatus status, const QColor& color, bool hovering, bool pressed, bool enabled);
};

class CheckboxButtonStyleView : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kBoxSide = 16;
    static constexpr qreal kCornerRadius = 4;
    static constexpr qreal kOutlineWidth = 1;
    static constexpr qreal kPressedRingWidth = 4;
    static constexpr qreal kSymbolInset = 4;
    static constexpr int kBoxArea = 26;  // the box with its paddings (2, then 2 and 1)

    // `color` unset: the accent colour. `label` may be null for a box alone.
    CheckboxButtonStyleView(CheckboxStatus status, bool isPressed, std::optional<QColor> color, QWidget* label,
                            QWidget* parent = nullptr);

    CheckboxStatus status() const noexcept { return status_; }
    void setStatus(CheckboxStatus status);
    bool isPressed() const noexcept { return pressed_; }
    bool isHovering() const noexcept { return hovering_; }
    CheckboxLook look() const;
    // Where the 26-point box area sits in the view: at its leading edge.
    QRectF boxArea() const;

public slots:
    void setPressed(bool pressed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    CheckboxStatus status_;
    bool pressed_;
    std::optional<QColor> color_;
    bool hovering_ = false;
};

struct CheckboxButtonStyle {
    std::optional<QColor> color;  // the accent colour when unset

    // A pressable checkbox showing `status` beside `label`; a click runs `trigger`.
    PrimitiveButtonWrapper* makeBody(CheckboxStatus status, QWidget* label, std::function<void()> trigger,
                                     QWidget* parent = nullptr) const;
    PrimitiveButtonWrapper* makeBody(CheckboxStatus status, const QString& title, std::function<void()> trigger,
                                     QWidget* parent = nullptr) const;
    // Shows a new status on a checkbox made by makeBody.
    static void setStatus(PrimitiveButtonWrapper* checkbox, CheckboxStatus status);
    static CheckboxButtonStyleView* view(PrimitiveButtonWrapper* checkbox);
};

// A checkbox toggle: the status reads mixed as indeterminate, else on or off; a click (or Space
// or Return) turns an unchecked or mixed toggle on and a checked one off. It shows no pressed
// ring.
class CheckboxToggle : public PrimitiveButtonWrapper {
    Q_OBJECT

public:
    CheckboxToggle(bool isOn, std::optional<QColor> color, QWidget* label, QWidget* parent = nullptr);

    static CheckboxStatus statusFor(bool isOn, bool isMixed);
    // Writing a status: on for checked, off for unchecked and indeterminate.
    static bool isOnFor(CheckboxStatus status);

    bool isOn() const noexcept { return on_; }
    bool isMixed() const noexcept { return mixed_; }
    void setOn(bool on);
    void setMixed(bool mixed);
    CheckboxStatus status() const { return statusFor(on_, mixed_); }
    CheckboxButtonStyleView* view() const noexcept { return view_; }

signals:
    // The user turned the toggle on or off.
    void toggled(bool isOn);

private:
    void clicked();
    void refresh();

    bool on_;
    bool mixed_ = false;
    CheckboxButtonStyleView* view_;
};

struct CheckboxToggleStyleCompatible {
    std::optional<QColor> color;  // the accent colour when unset

    CheckboxToggle* makeBody(bool isOn, QWidget* label, QWidget* parent = nullptr) const;
    CheckboxToggle* makeBody(bool isOn, const QString& title, QWidget* parent = nullptr) const;
};

}  // namespace orvane::ui
