#pragma once

// Animations of the kit run on the injectable clock (AnimationClockKey in the environment), so
// tests step them with a manual clock. A value knows where it is at any instant; a FrameTicker
// repaints its widget while something moves and the widget is shown, and holds no timer while
// the widget is hidden or nothing moves.

#include <QColor>
#include <QObject>

#include <chrono>
#include <functional>

#include "NuvloRuntime/Clock.h"
#include "OrvaneUI/Style/TimingCurve.h"

class QWidget;

namespace orvane::ui {

// The clock the kit's animations and timers of a widget tree use; the system clock unless a
// test or the application sets one on an ancestor.
struct AnimationClockKey {
    using Value = nuvlo::runtime::Clock*;
    static constexpr const char* name = "animationClock";
    static Value defaultValue();
};

nuvlo::runtime::Clock& animationClock(const QWidget* widget);

// One number moving from where it is to a target over a duration.
class AnimatedValue {
public:
    using TimePoint = nuvlo::runtime::Clock::TimePoint;

    explicit AnimatedValue(double initial = 0) : from_(initial), to_(initial) {}

    // Starts from the value shown at `now`.
    void animateTo(double target, TimePoint now, std::chrono::milliseconds duration, TimingCurve curve);
    void jumpTo(double target);

    double valueAt(TimePoint now) const;
    double target() const noexcept { return to_; }
    bool isMovingAt(TimePoint now) const;

private:
    double from_;
    double to_;
    TimePoint start_{};
    std::chrono::milliseconds duration_{0};
    TimingCurve curve_ = TimingCurve::linear;
};

// A colour moving from the one shown to a target; channels and alpha blend linearly (a clear
// colour blends as the target's colour with no alpha, so a fade-in keeps its hue).
class AnimatedColor {
public:
    using TimePoint = nuvlo::runtime::Clock::TimePoint;

    explicit AnimatedColor(const QColor& initial = Qt::transparent) : from_(initial), to_(initial) {}

    void animateTo(const QColor& target, TimePoint now, std::chrono::milliseconds duration, TimingCurve curve);
    void jumpTo(const QColor& target);
    QColor valueAt(TimePoint now) const;
    const QColor& target() const noexcept { return to_; }
    bool isMovingAt(TimePoint now) const { return progress_.isMovingAt(now); }

private:
    QColor from_;
    QColor to_;
    AnimatedValue progress_{1};
};

// Repaints `widget` about sixty times a second of its clock while `moving()` is true and the
// widget is visible. Call start() after starting an animation; showing the widget starts it
// again by itself.
class FrameTicker final : public QObject {
public:
    static constexpr std::chrono::milliseconds kFrameInterval{16};

    FrameTicker(QWidget* widget, std::function<bool()> moving);

    void start();
    void stop();
    bool isTicking() const { return static_cast<bool>(timer_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();

    QWidget* widget_;
    std::function<bool()> moving_;
    nuvlo::runtime::TimerHandle timer_;
};

}  // namespace orvane::ui
