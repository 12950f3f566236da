// Encoding a 3840x2160 capture as PNG: our writer against libpng at its default settings (zlib
// level 6, adaptive filters), both in this process on the same pixels, for a text screenshot and
// a photo-like image. Reported: megapixels per second and file size of each; the ratios at the end
// are ours over libpng's (targets: speed >= 4, size <= 1.2; text screenshot >= 100 MP/s).
//
//   bench_PngEncodeBenchmark [--benchmark_min_time=...]
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QThreadPool>
#include <png.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Png/PngWriter.h"
#include "support/SyntheticScreens.h"

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

const QImage& image(const std::string& kind) {
    if (kind == "text") {
        static const QImage text = nuvlo::bench::textScreenshot(kWidth, kHeight);
        return text;
    }
    static const QImage photo = nuvlo::bench::photoLike(kWidth, kHeight);
    return photo;
}

// libpng's classic writer, nothing but the required calls: every setting is its default.
std::vector<unsigned char> encodeWithLibpng(const QImage& source) {
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* buffer = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(p));
            buffer->insert(buffer->end(), data, data + size);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgb.width()), static_cast<png_uint_32>(rgb.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < rgb.height(); ++y) png_write_row(png, rgb.constScanLine(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::map<std::string, double> fileSizes;

void setCounters(benchmark::State& state, std::size_t bytes) {
    state.counters["MP/s"] = benchmark::Counter(kWidth * double(kHeight) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Ours(benchmark::State& state, const std::string& kind) {
    const QImage& source = image(kind);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto file = nuvlo::capture::PngWriter::encode(source);
        if (!file) state.SkipWithError("encoding failed");
        bytes = file ? static_cast<std::size_t>(file->size()) : 0;
        benchmark::DoNotOptimize(file);
    }
    fileSizes["ours/" + kind] = static_cast<double>(bytes);
    setCounters(state, bytes);
}

// The same writer on one thread: how much of its speed comes from the strips running in parallel.
void BM_OursOneThread(benchmark::State& state, const std::string& kind) {
    const QImage& source = image(kind);
    static QThreadPool single;
    single.setMaxThreadCount(1);
    nuvlo::capture::PngWriter::Options options;
    options.pool = &single;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto file = nuvlo::capture::PngWriter::encode(source, options);
        bytes = file ? static_cast<std::size_t>(file->size()) : 0;
        benchmark::DoNotOptimize(file);
    }
    setCounters(state, bytes);
}

void BM_Libpng(benchmark::State& state, const std::string& kind) {
    const QImage& source = image(kind);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto file = encodeWithLibpng(source);
        if (file.empty()) state.SkipWithError("encoding failed");
        bytes = file.size();
        benchmark::DoNotOptimize(file);
    }
    fileSizes["libpng/" + kind] = static_cast<double>(bytes);
    setCounters(state, bytes);
}

BENCHMARK_CAPTURE(BM_Ours, text, std::string("text"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OursOneThread, text, std::string("text"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Libpng, text, std::string("text"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Ours, photo, std::string("photo"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OursOneThread, photo, std::string("photo"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Libpng, photo, std::string("photo"))->Unit(benchmark::kMillisecond)->UseRealTime();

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
    for (const std::string kind : {"text", "photo"}) {
        const double ours = reporter.times["BM_Ours/" + kind + "/real_time"];
        const double peer = reporter.times["BM_Libpng/" + kind + "/real_time"];
        if (ours <= 0 || peer <= 0) continue;
        std::printf("%s: ours %.1f MP/s, libpng %.1f MP/s\n", kind.c_str(), kWidth * double(kHeight) / 1e3 / ours,
                    kWidth * double(kHeight) / 1e3 / peer);
    }
    for (const std::string kind : {"text", "photo"}) {
        const double ours = reporter.times["BM_Ours/" + kind + "/real_time"];
        const double peer = reporter.times["BM_Libpng/" + kind + "/real_time"];
        if (ours > 0 && peer > 0) std::printf("%s speed ours/libpng: %.2f (target >= 4)\n", kind.c_str(), peer / ours);
        const double size = fileSizes["ours/" + kind] / fileSizes["libpng/" + kind];
        std::printf("%s size ours/libpng: %.3f (target <= 1.2)\n", kind.c_str(), size);
    }
    const double textMs = reporter.times["BM_Ours/text/real_time"];
    if (textMs > 0) std::printf("text MP/s ours: %.1f (target >= 100)\n", kWidth * double(kHeight) / 1e3 / textMs);
    benchmark::Shutdown();
    return 0;
}
