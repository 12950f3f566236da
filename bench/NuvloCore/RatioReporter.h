#pragma once

// Console output as usual, plus the time of each benchmark kept for the ratios printed at the end.
// With repetitions the median of the runs is kept, otherwise the single run. CPU time is used:
// the benchmarks are single-threaded, and on a shared machine wall time mostly measures the
// other processes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (failedOrSkipped(run)) continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times_[name] = run.GetAdjustedCPUTime();
                medians_[name] = true;
            } else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !medians_[name]) {
                times_[name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // One line "ratio <label>: <ours / theirs>", when both benchmarks ran.
    void printRatio(const char* label, const std::string& ours, const std::string& theirs) const {
        const auto mine = times_.find(ours);
        const auto peer = times_.find(theirs);
        if (mine == times_.end() || peer == times_.end() || peer->second <= 0) return;
        std::printf("ratio %s: %.2f\n", label, mine->second / peer->second);
    }

private:
    // Google Benchmark 1.8 replaced the run's error flag with a skip state (an error or a
    // message); 1.7 has the flag alone.
    template <typename R>
    static bool failedOrSkipped(const R& run) {
        if constexpr (requires { run.skipped; }) {
            return static_cast<bool>(run.skipped);
        } else {
            return run.error_occurred;
        }
    }

    std::map<std::string, double> times_;
    std::map<std::string, bool> medians_;
};
