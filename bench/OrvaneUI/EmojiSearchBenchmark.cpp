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

#include "../NuvloCore/RatioReporter.h"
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

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("32k pasted words / ordinary query (target <= 10)", "BM_SearchPastedWords", "BM_SearchOrdinaryQuery");
    reporter.printRatio("32k distinct pasted words / ordinary query (target <= 10)", "BM_SearchPastedWordsNoneRepeated",
                        "BM_SearchOrdinaryQuery");
    benchmark::Shutdown();
    return 0;
}
