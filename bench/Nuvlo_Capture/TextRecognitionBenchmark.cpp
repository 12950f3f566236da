// Reading a 1920x1080 text screenshot: our recogniser (one layout pass, then the lines read on
// several engines) against one warm Tesseract engine (LSTM, English, whole image in one call,
// on one thread) in full page-layout mode, as its command line reads a page by default, on the
// same pixels. Each side runs in a process of its own, so neither inherits the other's threads,
// heap or warm caches; ours runs with the capture program's own process settings. Wall time
// and the process's CPU time (all threads) are measured per reading; both sides are scored with
// the same character error rate, each drawn line against the closest line read, so the order in
// which lines come back does not count. The ratios at the end are ours over the single engine's
// (targets: time <= 0.45, CPU time <= 1.5, error rate no worse).
//
//   bench_TextRecognitionBenchmark [--benchmark_min_time=...]
//   bench_TextRecognitionBenchmark --side=ours|single [...]   one side alone
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QProcess>
#include <QImage>
#include <QStringList>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Program/ProcessSettings.h"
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
    static const bool ready = [] {
        if (engine.Init(nullptr, "eng") != 0) return false;
        // The library's own default is one uniform block, which runs the columns of a screen
        // together; the command line's default finds the page's layout first.
        engine.SetPageSegMode(tesseract::PSM_AUTO);
        return true;
    }();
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

BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_SingleEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                wall = run.GetAdjustedRealTime();
                cpu = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double wall = 0, cpu = 0;
};

struct SideResult {
    double wall = 0, cpu = 0, errorRate = 0;
    bool ok = false;
};

// One side in a child process of this program; its last line on standard output is
// "result <wall ms> <cpu ms> <error rate>".
SideResult runSide(const char* side, const QStringList& passThrough) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Both sides read with one thread per engine: the single engine as a single thread (OpenMP
    // reads this when its library loads), ours with its engines side by side.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMP_THREAD_LIMIT", "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QString("--side=%1").arg(side), "--benchmark_color=false"} + passThrough);
    child.waitForFinished(-1);
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    std::fputs(output.toUtf8().constData(), stdout);
    std::fflush(stdout);
    SideResult result;
    for (const QString& line : output.split('\n')) {
        const QStringList fields = line.mid(std::max<qsizetype>(0, line.indexOf("result "))).split(' ');
        if (fields.size() == 4 && fields[0] == "result") {
            result = {fields[1].toDouble(), fields[2].toDouble(), fields[3].toDouble(), true};
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    // Ours reads with exactly the program's process settings, as they are while a capture is in
    // the queue; the peer keeps the defaults.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) != "--side=ours") continue;
        nuvlo::capture::applyProcessSettings();
        nuvlo::capture::keepHeapEndsForCaptures(true);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::string side;
    QStringList passThrough;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--side=")) side = arg.substr(7);
        else passThrough << QString::fromLocal8Bit(argv[i]);
    }

    if (!side.empty()) {
        const std::string filter = "--benchmark_filter=" + std::string(side == "ours" ? "BM_Ours" : "BM_SingleEngine");
        std::vector<char*> args{argv[0], const_cast<char*>(filter.c_str())};
        std::vector<std::string> kept;
        for (const QString& arg : passThrough) kept.push_back(arg.toStdString());
        for (auto& arg : kept) args.push_back(arg.data());
        int count = static_cast<int>(args.size());
        benchmark::Initialize(&count, args.data());
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        const double rate = errorRates[side == "ours" ? "ours" : "single"];
        std::printf("result %.3f %.3f %.6f\n", reporter.wall, reporter.cpu, rate);
        return reporter.wall > 0 ? 0 : 1;
    }

    const SideResult ours = runSide("ours", passThrough);
    const SideResult single = runSide("single", passThrough);
    if (!ours.ok || !single.ok) {
        std::fprintf(stderr, "a side of the benchmark gave no result\n");
        return 1;
    }
    std::printf("ours: %.0f ms wall, %.0f ms CPU, error rate %.2f%%\n", ours.wall, ours.cpu, ours.errorRate * 100);
    std::printf("single engine: %.0f ms wall, %.0f ms CPU, error rate %.2f%%\n", single.wall, single.cpu,
                single.errorRate * 100);
    std::printf("error rate ours - single engine: %+.2f points (target <= 0)\n", (ours.errorRate - single.errorRate) * 100);
    std::printf("CPU time ours/single engine: %.2f (target <= 1.5)\n", ours.cpu / single.cpu);
    std::printf("time ours/single engine: %.2f (target <= 0.45)\n", ours.wall / single.wall);
    return 0;
}
