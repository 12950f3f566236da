#pragma once

// The longest time the main thread spent busy between two turns of its event loop, as a 10 ms
// timer sees it: the processor time of the main thread between two of its ticks. Processor time
// does not grow while the thread waits for a processor, so a loaded machine does not make a
// short turn look long; work done on the main thread does, however busy the machine.

#include <QObject>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>

namespace nuvlo::testing {

// How many times longer a turn takes in the sanitizer build than in the build users run: the
// address sanitizer's allocator records a stack for every allocation, the libraries' own too.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSanitizerSlowdown = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int kSanitizerSlowdown = 5;
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif

// The processor time this thread has used.
inline std::chrono::nanoseconds threadTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

class MainThreadTurns {
public:
    MainThreadTurns() {
        last_ = threadTime();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = threadTime();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.start(10);
    }

    // The longest busy stretch so far, the one still going included.
    std::chrono::nanoseconds longest() const { return std::max(longest_, threadTime() - last_); }

private:
    QTimer timer_;
    std::chrono::nanoseconds last_{};
    std::chrono::nanoseconds longest_{};
};

}  // namespace nuvlo::testing
