#pragma once

// A switch whose state belongs to its owner: flipping it runs the action and does not change
// the value; the switch then shows whatever the owner passes next (setIsOn), and snaps back to
// the owner's value when the owner keeps it.

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace orvane::ui {

template <class T>
class AppearAndChange;

// The switch drawn by the kit: a capsule track, in the accent colour when on, with a white knob,
// and the kit's focus ring while it has the keyboard focus.
class SwitchControl : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr QSize kSize{38, 22};

    explicit SwitchControl(QWidget* parent = nullptr);
    QSize sizeHint() const override { return kSize; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ToggleButton : public QWidget {
    Q_OBJECT

public:
    ToggleButton(bool isOn, std::function<void()> action, QWidget* label, QWidget* parent = nullptr);

    // The owner's value; the switch moves to it without running the action.
    void setIsOn(bool isOn);
    bool isOn() const noexcept { return isOn_; }
    // What the switch shows.
    bool localIsOn() const;
    SwitchControl* control() const noexcept { return switch_; }

private:
    void displayedChanged(bool shown);

    bool isOn_;
    std::function<void()> action_;
    SwitchControl* switch_;
    AppearAndChange<bool>* follower_;
};

}  // namespace orvane::ui
