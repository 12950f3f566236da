#include "OrvaneUI/Style/Animation.h"

#include <QEvent>
#include <QWidget>

#include "OrvaneUI/Style/Environment.h"
#include "Platform/Runtime/SystemClock.h"

namespace orvane::ui {

AnimationClockKey::Value AnimationClockKey::defaultValue() { return &nuvlo::platform::systemClock(); }

nuvlo::runtime::Clock& animationClock(const QWidget* widget) {
    nuvlo::runtime::Clock* clock = environment<AnimationClockKey>(widget);
    return clock != nullptr ? *clock : nuvlo::platform::systemClock();
}

void AnimatedValue::animateTo(double target, TimePoint now, std::chrono::milliseconds duration, TimingCurve curve) {
    from_ = valueAt(now);
    to_ = target;
    start_ = now;
    duration_ = duration;
    curve_ = curve;
}

void AnimatedValue::jumpTo(double target) {
    from_ = to_ = target;
    duration_ = std::chrono::milliseconds(0);
}

double AnimatedValue::valueAt(TimePoint now) const {
    if (duration_.count() <= 0 || now >= start_ + duration_) return to_;
    if (now <= start_) return from_;
    const double fraction = std::chrono::duration<double>(now - start_) / duration_;
    return from_ + (to_ - from_) * curveProgress(curve_, fraction);
}

bool AnimatedValue::isMovingAt(TimePoint now) const { return duration_.count() > 0 && now < start_ + duration_; }

void AnimatedColor::animateTo(const QColor& target, TimePoint now, std::chrono::milliseconds duration,
                              TimingCurve curve) {
    from_ = valueAt(now);
    to_ = target;
    progress_.jumpTo(0);
    progress_.animateTo(1, now, duration, curve);
}

void AnimatedColor::jumpTo(const QColor& target) {
    from_ = to_ = target;
    progress_.jumpTo(1);
}

QColor AnimatedColor::valueAt(TimePoint now) const {
    const double t = progress_.valueAt(now);
    if (t >= 1) return to_;
    QColor from = from_.toRgb();
    QColor to = to_.toRgb();
    // Fading from or to nothing changes only the alpha.
    if (from.alpha() == 0) from = QColor(to.red(), to.green(), to.blue(), 0);
    if (to.alpha() == 0) to = QColor(from.red(), from.green(), from.blue(), 0);
    const auto mix = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

FrameTicker::FrameTicker(QWidget* widget, std::function<bool()> moving)
    : QObject(widget), widget_(widget), moving_(std::move(moving)) {
    widget->installEventFilter(this);
}

void FrameTicker::start() {
    if (timer_ || !widget_->isVisible() || !moving_()) return;
    timer_ = animationClock(widget_).scheduleRepeating(kFrameInterval, [this] { tick(); });
}

void FrameTicker::stop() { timer_.cancel(); }

void FrameTicker::tick() {
    widget_->update();
    if (!moving_() || !widget_->isVisible()) stop();
}

bool FrameTicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_) {
        if (event->type() == QEvent::Show) start();
        if (event->type() == QEvent::Hide) stop();
    }
    return false;
}

}  // namespace orvane::ui
