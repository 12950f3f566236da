#pragma once

// What each side of the recognition benchmark measures of its own process while it reads a
// screen: wall time, the CPU time of all its threads, the peak resident size (the kernel's
// high-water mark, started anew before each screen) and the peak anonymous memory (heaps and
// mappings of no file: what the engines allocate, sampled, as the kernel keeps no peak of it).
// Both sides print the same line, which the driver reads:
//   screen <index> <first wall ms> <first cpu ms> <warm wall ms> <warm cpu ms> <peak rss KiB> <peak anon KiB>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <time.h>

#include "Figures.h"

namespace nuvlo::bench {

inline double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The anonymous memory a side may reach before it stops itself (KiB; 0: no limit). The machine
// is shared: a recogniser that keeps growing must end its own process, not bring the kernel to
// kill whatever else runs.
inline long& anonymousCapKiB() {
    static long cap = 0;
    return cap;
}

// Samples RssAnon every 10 ms on a thread of its own while it lives; past the cap, prints
// "over <index> <KiB>" and ends the process.
class AnonymousPeak {
public:
    explicit AnonymousPeak(int index = -1) : thread_([this, index] {
        while (!stop_.load()) {
            if (const auto anon = statusKiB("RssAnon")) {
                peak_.store(std::max(peak_.load(), *anon));
                if (anonymousCapKiB() > 0 && *anon > anonymousCapKiB()) {
                    std::printf("over %d %ld\n", index, *anon);
                    std::fflush(stdout);
                    std::fprintf(stderr, "screen %d: %ld MiB of anonymous memory, over the cap: this side stops\n", index, *anon / 1024);
                    std::_Exit(3);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }) {}
    ~AnonymousPeak() {
        stop_.store(true);
        thread_.join();
    }
    long peakKiB() const {
        const long now = statusKiB("RssAnon").value_or(0);
        return std::max(peak_.load(), now);
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> peak_{0};
    std::thread thread_;
};

struct Timed {
    double wallMs = 0;
    double cpuMs = 0;
};

inline Timed timed(const std::function<void()>& work) {
    const auto started = BenchClock::now();
    const double cpu = processCpuMs();
    work();
    return {millisecondsBetween(started, BenchClock::now()), processCpuMs() - cpu};
}

// Reads one screen: once (its first reading in this process) and `repetitions` times more (warm,
// the median kept), with the memory peaks over all of them; prints the screen's line.
// `read` reads the screen and keeps its text.
inline void measureScreen(int index, int repetitions, const std::function<void()>& read) {
    resetPeakMemory();
    AnonymousPeak anonymous(index);
    const Timed first = timed(read);
    std::vector<double> walls, cpus;
    for (int r = 0; r < repetitions; ++r) {
        const Timed warm = timed(read);
        walls.push_back(warm.wallMs);
        cpus.push_back(warm.cpuMs);
    }
    std::printf("screen %d %.1f %.1f %.1f %.1f %ld %ld\n", index, first.wallMs, first.cpuMs, median(walls), median(cpus),
                statusKiB("VmHWM").value_or(0), anonymous.peakKiB());
    std::fflush(stdout);
    // Progress, for a run of many screens.
    std::fprintf(stderr, "screen %d read: %.0f ms, then %.0f ms warm\n", index, first.wallMs, median(walls));
}

}  // namespace nuvlo::bench
