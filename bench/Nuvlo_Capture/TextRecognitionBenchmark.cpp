// Reading a 1920x1080 text screenshot: our recogniser (one layout pass, then the lines read on
// several engines) against one warm Tesseract engine at its default settings (LSTM, English,
// whole image in one call), both in this process on the same pixels. Both are scored with the
// same character error rate: each drawn line against the closest line read. The ratios at the end
// are ours over the single engine's (targets: time <= 0.5, error rate no worse).
//
//   bench_TextRecognitionBenchmark [--benchmark_min_time=...]
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QStringList>
#include <tesseract/baseapi.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Recognition/TextRecognizer.h"
#include "support/SyntheticScreens.h"
#include "../../tests/Nuvlo_Capture/support/CharacterErrorRate.h"

namespace {

struct Screen {
    QImage image;
    QStringList lines;
};

const Screen& screen() {
    static const Screen shot = [] {
        Screen s;
        s.image = nuvlo::bench::textScreenshot(1920, 1080, &s.lines);
        // The sidebar's entries are text as well.
        for (int y = 70, i = 0; y < 1080 - 10; y += 28, ++i) s.lines.append(QString("Folder %1").arg(i));
        return s;
    }();
    return shot;
}

// Every drawn line scored against the read line closest to it; order does not matter.
double errorRate(const std::string& text) {
    std::vector<std::string> read;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty()) read.push_back(line);
    }
    std::size_t errors = 0, characters = 0;
    for (const QString& drawn : screen().lines) {
        const std::string expected = drawn.toStdString();
        std::size_t best = expected.size();
        for (const auto& line : read) best = std::min(best, nuvlo::testing::editDistance(expected, line));
        errors += best;
        characters += expected.size();
    }
    return static_cast<double>(errors) / static_cast<double>(characters);
}

std::map<std::string, double> errorRates;

void BM_Ours(benchmark::State& state) {
    static nuvlo::capture::TesseractRecognizer recognizer;
    recognizer.recognizeBlocking(screen().image);  // warm, like the peer
    std::string text;
    for (auto _ : state) text = recognizer.recognizeBlocking(screen().image);
    errorRates["ours"] = errorRate(text);
    state.counters["CER%"] = errorRates["ours"] * 100;
}

void BM_SingleEngine(benchmark::State& state) {
    static tesseract::TessBaseAPI engine;
    static const bool ready = engine.Init(nullptr, "eng") == 0;
    if (!ready) {
        state.SkipWithError("no English data");
        return;
    }
    const QImage rgb = screen().image.convertToFormat(QImage::Format_RGB888);
    const auto read = [&] {
        engine.SetImage(rgb.constBits(), rgb.width(), rgb.height(), 3, static_cast<int>(rgb.bytesPerLine()));
        std::unique_ptr<char[]> text(engine.GetUTF8Text());
        return std::string(text ? text.get() : "");
    };
    read();
    std::string text;
    for (auto _ : state) text = read();
    errorRates["single"] = errorRate(text);
    state.counters["CER%"] = errorRates["single"] * 100;
}

BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SingleEngine)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.times["BM_Ours/real_time"];
    const double single = reporter.times["BM_SingleEngine/real_time"];
    std::printf("error rate: ours %.2f%%, single engine %.2f%%\n", errorRates["ours"] * 100, errorRates["single"] * 100);
    if (ours > 0 && single > 0) std::printf("time ours/single engine: %.2f (target <= 0.5)\n", ours / single);
    std::printf("error rate ours - single engine: %+.2f points (target <= 0)\n",
                (errorRates["ours"] - errorRates["single"]) * 100);
    benchmark::Shutdown();
    return 0;
}
