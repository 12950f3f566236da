#pragma once

// Buttons that look like a hyperlink: blue content, underlined while the pointer is anywhere
// over it, brighter by 0.3 while a press is held. LinkStyle shows presses; CustomLinkButtonStyle
// shows the look without the pressed brightening, for places where a brightening link would
// distract, and still runs the action on a click. A disabled link is grey and not underlined.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

namespace orvane::ui {

class PrimitiveButtonWrapper;

class LinkButtonStyleView : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kPressedBrightness = 0.3;

    LinkButtonStyleView(bool isPressed, QWidget* content, QWidget* parent = nullptr);

    // The system blue of the palette (light or dark).
    static QColor linkColor();
    // The content colour for a state.
    static QColor contentColor(bool pressed, bool enabled);

    bool isPressed() const noexcept { return pressed_; }
    bool isHovering() const noexcept { return hovering_; }
    bool isUnderlined() const;
    QWidget* content() const noexcept { return content_; }

public slots:
    void setPressed(bool pressed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QWidget* content_;
    bool pressed_;
    bool hovering_ = false;
};

struct LinkStyle {
    PrimitiveButtonWrapper* makeBody(QWidget* label, std::function<void()> trigger, QWidget* parent = nullptr) const;
    PrimitiveButtonWrapper* makeBody(const QString& title, std::function<void()> trigger,
                                     QWidget* parent = nullptr) const;
};

struct CustomLinkButtonStyle {
    PrimitiveButtonWrapper* makeBody(QWidget* label, std::function<void()> trigger, QWidget* parent = nullptr) const;
    PrimitiveButtonWrapper* makeBody(const QString& title, std::function<void()> trigger,
                                     QWidget* parent = nullptr) const;
};

}  // namespace orvane::ui
