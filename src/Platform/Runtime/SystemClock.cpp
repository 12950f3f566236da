#include <QPointer>
#include <QTimer>

#include "Platform/Runtime/Clock.h"

namespace nuvlo::runtime {

namespace {

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    Date currentDate() const override { return Date::now(); }

    TimerHandle schedule(Duration delay, std::function<void()> action) override {
        auto* timer = new QTimer();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
            // The action may cancel its own handle; deleteLater keeps the timer valid until
            // this slot has returned.
            timer->deleteLater();
            action();
        });
        timer->start(std::max(delay, Duration::zero()));
        return TimerHandle([guard = QPointer<QTimer>(timer)] {
            if (guard) {
                guard->stop();
                guard->deleteLater();
            }
        });
    }
};

}  // namespace

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

TimerHandle Clock::scheduleRepeating(Duration interval, std::function<void()> action) {
    struct Repeat {
        Clock* clock;
        Duration interval;
        std::function<void()> action;
        TimerHandle next;
    };
    auto repeat = std::make_shared<Repeat>(Repeat{this, interval, std::move(action), {}});
    // The timer closures hold the state weakly; the returned handle owns it.
    auto arm = std::make_shared<std::function<void(const std::shared_ptr<Repeat>&)>>();
    *arm = [arm = std::weak_ptr(arm)](const std::shared_ptr<Repeat>& state) {
        state->next = state->clock->schedule(state->interval, [weak = std::weak_ptr(state), arm] {
            auto strong = weak.lock();
            auto rearm = arm.lock();
            if (!strong || !rearm) return;
            (*rearm)(strong);  // re-arm first, so the action may cancel the repetition
            strong->action();
        });
    };
    (*arm)(repeat);
    return TimerHandle([repeat, arm]() mutable {
        repeat->next.cancel();
        repeat.reset();
        arm.reset();
    });
}

}  // namespace nuvlo::runtime
