// Reading a bookmarked page's facts out of a page whose one tag has very many attributes: the
// tag of 150,000 attributes (about 850 KB, as a hostile page sends it) against one of 15,000.
// Reading is linear in the attributes when the last line, "ratio 150000/15000 attributes: ...",
// is near 10 (a reader that checks each attribute against those before it gives about 100).

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <cstdio>
#include <string>

#include "../NuvloCore/RatioReporter.h"
#include "NuvloEditor/WebContent/WebPageFacts.h"

namespace {

QByteArray pageWithOneTag(int attributes) {
    std::string page = "<!DOCTYPE html><html><head><meta property=\"og:title\"";
    for (int i = 0; i < attributes; ++i) page += " a" + std::to_string(i);
    page += " content=\"Many\"></head></html>";
    return QByteArray::fromStdString(page);
}

void readPage(benchmark::State& state, int attributes) {
    const QByteArray page = pageWithOneTag(attributes);
    for (auto _ : state) {
        auto facts = nuvlo::editor::readWebPageFacts(page);
        benchmark::DoNotOptimize(facts);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void BM_Tag15000Attributes(benchmark::State& state) { readPage(state, 15'000); }
void BM_Tag150000Attributes(benchmark::State& state) { readPage(state, 150'000); }

BENCHMARK(BM_Tag15000Attributes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tag150000Attributes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    reporter.printRatio("150000/15000 attributes", "BM_Tag150000Attributes", "BM_Tag15000Attributes");
    benchmark::Shutdown();
    return 0;
}
