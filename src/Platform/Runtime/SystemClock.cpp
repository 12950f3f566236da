/*
 * Gives the program one shared clock whose scheduled actions are heap-made one-shot timers. A
 * timer is deleted after it fires or through the handle schedule() returned, whichever comes
 * first.
 */
#include <QPointer>
#include <QTimer>

#include "Platform/Runtime/SystemClock.h"

namespace nuvlo::platform {

using runtime::Clock;
using runtime::Date;
using runtime::Duration;
using runtime::TimerHandle;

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
        // A negative delay counts as zero; the action still waits for the event loop.
        timer->start(std::max(delay, Duration::zero()));
        // The QPointer turns null once the timer is destroyed, so a cancel after that does
        // nothing.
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

}  // namespace nuvlo::platform
