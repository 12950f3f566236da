#pragma once

// What the kit's button bodies share: the label row (centred in the full width for a block
// button), the padding of the button size, the pressed flag handed in by the press tracking,
// and a hover state whose changes fade in and out over 0.2 s.

#include <QWidget>

#include <chrono>

#include "OrvaneUI/Style/Animation.h"
#include "OrvaneUI/Buttons/ButtonSize.h"

namespace orvane::ui {

class ButtonBodyView : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kHoverAnimation{200};

    enum class HoverTracking {
        whileEnabled,  // a disabled body keeps the hover state it had
        always,
    };

    bool isPressed() const noexcept { return pressed_; }
    bool isHovering() const noexcept { return hovering_; }
    QWidget* content() const noexcept { return content_; }

public slots:
    void setPressed(bool pressed);

protected:
    ButtonBodyView(QWidget* content, ButtonSize size, bool block, bool square, HoverTracking tracking,
                   QWidget* parent);

    // The hover state as shown: 0 away, 1 over, in between while fading.
    double hoverFraction() const;
    nuvlo::runtime::Clock::TimePoint now() const;
    FrameTicker& ticker() { return *ticker_; }

    virtual void pressedChanged() {}
    virtual void hoveringChanged() {}
    virtual bool isMoving() const;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    QWidget* content_;
    HoverTracking tracking_;
    bool pressed_ = false;
    bool hovering_ = false;
    AnimatedValue hover_{0};
    FrameTicker* ticker_;
};

// A label that, while loading, keeps its place invisibly under a small spinner of `color`.
class LoadableButtonStyleView : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kSpinnerSize = 14;

    LoadableButtonStyleView(bool loading, QWidget* content, QWidget* parent = nullptr)
        : LoadableButtonStyleView(loading, Qt::white, content, parent) {}
    LoadableButtonStyleView(bool loading, const QColor& color, QWidget* content, QWidget* parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const noexcept { return loading_; }
    QWidget* content() const noexcept { return content_; }
    // The spinner while loading, else null.
    class CircularProgressView* spinner() const noexcept { return spinner_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSpinner();

    bool loading_ = false;
    QColor color_;
    QWidget* content_;
    class CircularProgressView* spinner_ = nullptr;
};

}  // namespace orvane::ui
