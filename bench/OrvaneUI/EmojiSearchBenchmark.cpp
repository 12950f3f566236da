// One search of the emoji picker per keystroke: an ordinary query against 32k characters of
// short words pasted into the field, and against one word the length of the whole catalogue's
// names. The search reads a bounded query over the names once per word, so a pasted query
// costs about what an ordinary one does; the ratio printed at the end stays small.
#include <benchmark/benchmark.h>

#include <QString>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "OrvaneUI/Overlays/EmojiCatalogue.h"

namespace {

using orvane::ui::EmojiCatalogue;

QString repeated(const QString& unit, qsizetype size) {
    QString text;
    while (text.size() < size) text += unit;
    return text;
}

void BM_SearchOrdinaryQuery(benchmark::State& state) {
    const EmojiCatalogue& catalogue = EmojiCatalogue::system();
    for (auto _ : state) benchmark::DoNotOptimize(catalogue.matching(QStringLiteral("cat face")));
}

void BM_SearchPastedWords(benchmark::State& state) {
    const EmojiCatalogue& catalogue = EmojiCatalogue::system();
    const QString query = repeated(QStringLiteral("a b c d e f g h i j k l m "), 32 * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(catalogue.matching(query));
}

void BM_SearchPastedWordsNoneRepeated(benchmark::State& state) {
    const EmojiCatalogue& catalogue = EmojiCatalogue::system();
    QString query;
    for (int word = 0; query.size() < 32 * 1024; ++word) query += QString::number(word, 36) + u' ';
    for (auto _ : state) benchmark::DoNotOptimize(catalogue.matching(query));
}

BENCHMARK(BM_SearchOrdinaryQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchPastedWords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchPastedWordsNoneRepeated)->Unit(benchmark::kMicrosecond);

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
    const double ordinary = reporter.times["BM_SearchOrdinaryQuery"];
    if (ordinary > 0) {
        std::printf("32k pasted words / ordinary query: %.2f (target <= 10)\n", reporter.times["BM_SearchPastedWords"] / ordinary);
        std::printf("32k distinct pasted words / ordinary query: %.2f (target <= 10)\n",
                    reporter.times["BM_SearchPastedWordsNoneRepeated"] / ordinary);
    }
    benchmark::Shutdown();
    return 0;
}
