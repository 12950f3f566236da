// Encoding a 3840x2160 capture as PNG: our writer against libpng on the same pixels, for a text
// screenshot and a photo-like image. Like for like, both sides run on one thread at the level our
// writer uses (its deflate is libdeflate's, libpng's is zlib's; libpng keeps its adaptive
// filters), so the file sizes are printed beside the speeds; our writer on all cores and libpng
// at its default level 6 are printed too. Reported: megapixels per second and file size of each;
// the ratios at the end are ours over libpng's at the same level, one thread each (targets: speed
// >= 2.5, size <= 1.01).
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

const int kOurLevel = nuvlo::capture::PngWriter::Options{}.compressionLevel;
constexpr int kLibpngDefaultLevel = -1;

// libpng's classic writer, nothing but the required calls: every setting but the zlib level is its
// default (kLibpngDefaultLevel: that one too).
std::vector<unsigned char> encodeWithLibpng(const QImage& source, int level) {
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
    if (level != kLibpngDefaultLevel) png_set_compression_level(png, level);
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
        auto file = nuvlo::capture::PngWriter::encode(source);
        if (!file) state.SkipWithError("encoding failed");
        bytes = file ? static_cast<std::size_t>(file->size()) : 0;
        benchmark::DoNotOptimize(file);
    }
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
        auto file = nuvlo::capture::PngWriter::encode(source, options);
        if (!file) state.SkipWithError("encoding failed");
        bytes = file ? static_cast<std::size_t>(file->size()) : 0;
        benchmark::DoNotOptimize(file);
    }
    fileSizes["ours/" + kind] = static_cast<double>(bytes);
    setCounters(state, bytes);
}

void BM_Libpng(benchmark::State& state, const std::string& kind, int level) {
    const QImage& source = image(kind);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto file = encodeWithLibpng(source, level);
        if (file.empty()) state.SkipWithError("encoding failed");
        bytes = file.size();
        benchmark::DoNotOptimize(file);
    }
    fileSizes[(level == kLibpngDefaultLevel ? "libpng-default/" : "libpng/") + kind] = static_cast<double>(bytes);
    setCounters(state, bytes);
}

BENCHMARK_CAPTURE(BM_Ours, text, std::string("text"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OursOneThread, text, std::string("text"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Libpng, text, std::string("text"), kOurLevel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Libpng, text_default, std::string("text"), kLibpngDefaultLevel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Ours, photo, std::string("photo"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OursOneThread, photo, std::string("photo"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Libpng, photo, std::string("photo"), kOurLevel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Libpng, photo_default, std::string("photo"), kLibpngDefaultLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    const auto megapixelsPerSecond = [&](const std::string& name) {
        const double ms = reporter.times[name + "/real_time"];
        return ms > 0 ? kWidth * double(kHeight) / 1e3 / ms : 0.0;
    };
    for (const std::string kind : {"text", "photo"}) {
        std::printf("%s: ours %.1f MP/s on one thread, %.1f MP/s on all cores; libpng %.1f MP/s at level %d, "
                    "%.1f MP/s at its default level\n",
                    kind.c_str(), megapixelsPerSecond("BM_OursOneThread/" + kind), megapixelsPerSecond("BM_Ours/" + kind),
                    megapixelsPerSecond("BM_Libpng/" + kind), kOurLevel, megapixelsPerSecond("BM_Libpng/" + kind + "_default"));
        std::printf("%s size ours/libpng at its default level: %.3f\n", kind.c_str(),
                    fileSizes["ours/" + kind] / fileSizes["libpng-default/" + kind]);
        const double peer = megapixelsPerSecond("BM_Libpng/" + kind);
        if (peer > 0) std::printf("%s speed ours on all cores/libpng: %.2f\n", kind.c_str(), megapixelsPerSecond("BM_Ours/" + kind) / peer);
    }
    for (const std::string kind : {"text", "photo"}) {
        const double peer = megapixelsPerSecond("BM_Libpng/" + kind);
        if (peer > 0) {
            std::printf("%s speed ours/libpng, one thread each at level %d: %.2f (target >= 2.5)\n", kind.c_str(), kOurLevel,
                        megapixelsPerSecond("BM_OursOneThread/" + kind) / peer);
        }
        std::printf("%s size ours/libpng at level %d: %.3f (target <= 1.01)\n", kind.c_str(), kOurLevel,
                    fileSizes["ours/" + kind] / fileSizes["libpng/" + kind]);
    }
    benchmark::Shutdown();
    return 0;
}
