#pragma once

// Small helpers the capture benchmarks share: medians, the process's memory figures, the monotonic
// clock every side of a comparison is timed with.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nuvlo::bench {

// One clock for every timestamp, also across threads: CLOCK_MONOTONIC.
using BenchClock = std::chrono::steady_clock;

inline double millisecondsBetween(BenchClock::time_point from, BenchClock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A "VmHWM:" or "VmRSS:" figure of /proc/<pid>/status in KiB; nothing once the process is gone.
inline std::optional<long> statusKiB(const std::string& field, pid_t pid = 0) {
    std::ifstream status(pid ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return std::nullopt;
}

// Starts a new peak: the kernel sets VmHWM back to the current resident size.
inline bool resetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// The first three fields of /proc/loadavg, to print beside timings taken on a shared machine.
inline std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

inline double mebibytes(long kib) { return static_cast<double>(kib) / 1024.0; }

}  // namespace nuvlo::bench
