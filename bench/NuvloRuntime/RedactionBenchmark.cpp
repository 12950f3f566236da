// Redaction of 256 KiB of text shaped to defeat it ("a=a=a=...", runs of quotes and colons)
// against 256 KiB of ordinary log text. Both should run in time linear in their length, so the
// ratio printed at the end stays small; a pass that re-reads the rest of the text for each
// character makes it grow with the length.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "NuvloRuntime/Redaction.h"

namespace {

constexpr std::size_t kSize = 256 * 1024;

std::string repeated(const std::string& unit) {
    std::string text;
    while (text.size() < kSize) text += unit;
    return text;
}

void BM_RedactOrdinaryText(benchmark::State& state) {
    const std::string text =
        repeated(R"(GET https://h/api/v1/workspaces?limit=10 -> 200 {"id":"w1","name":"Team","members":[1,2,3]} )");
    for (auto _ : state) benchmark::DoNotOptimize(nuvlo::runtime::redactText(text));
}

void BM_RedactRepeatedAssignments(benchmark::State& state) {
    const std::string text = repeated("a=");
    for (auto _ : state) benchmark::DoNotOptimize(nuvlo::runtime::redactText(text));
}

void BM_RedactRepeatedKeys(benchmark::State& state) {
    const std::string text = repeated(R"("token":"\")");
    for (auto _ : state) benchmark::DoNotOptimize(nuvlo::runtime::redactText(text));
}

BENCHMARK(BM_RedactOrdinaryText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedactRepeatedAssignments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedactRepeatedKeys)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ordinary = reporter.times["BM_RedactOrdinaryText"];
    if (ordinary > 0) {
        std::printf("repeated keys / ordinary text: %.2f (target <= 5)\n", reporter.times["BM_RedactRepeatedKeys"] / ordinary);
        std::printf("repeated assignments / ordinary text: %.2f (target <= 5)\n",
                    reporter.times["BM_RedactRepeatedAssignments"] / ordinary);
    }
    benchmark::Shutdown();
    return 0;
}
