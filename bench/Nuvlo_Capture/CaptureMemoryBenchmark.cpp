// Peak memory of a capture: the process's resident peak (VmHWM) while it freezes every monitor
// and shows the overlays, against what it held before. The first capture of the process and a
// later one are measured apart (the peak is reset in between), each with its overlays painted.
// Run it through bench/Nuvlo_Capture/capture-benchmark.sh (a 3840x2160 Xvfb of its own).
//
//   bench_CaptureMemoryBenchmark
//
// The frozen picture lives in the shared-memory segment the X server wrote it to and is drawn
// from there; the overlay window's backing store (Qt's, one window-sized image) comes on top.
#include <QApplication>

#include <cstdio>

#include "support/CaptureHarness.h"
#include "support/Figures.h"

namespace {

using namespace nuvlo::bench;
using namespace std::chrono_literals;

struct Peak {
    long beforeKiB = 0;
    long peakKiB = 0;
    qsizetype frozenBytes = 0;
};

std::optional<Peak> measureOneCapture(CaptureHarness& harness) {
    if (!resetPeakMemory()) return std::nullopt;
    Peak peak;
    peak.beforeKiB = statusKiB("VmRSS").value_or(0);
    if (!harness.captureUntilPainted()) return std::nullopt;
    peak.frozenBytes = harness.frozenBytes();
    if (!harness.closeOverlays()) return std::nullopt;
    peak.peakKiB = statusKiB("VmHWM").value_or(0);
    return peak;
}

void print(const char* label, const Peak& peak) {
    std::printf("  %s: resident before %6.1f, peak %6.1f, growth %6.1f\n", label, mebibytes(peak.beforeKiB),
                mebibytes(peak.peakKiB), mebibytes(peak.peakKiB - peak.beforeKiB));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CaptureHarness harness;
    const auto first = measureOneCapture(harness);
    CaptureHarness::settle(300ms);
    const auto later = measureOneCapture(harness);
    if (!first || !later) {
        std::fprintf(stderr, "the capture did not show, or the peak could not be reset\n");
        return 1;
    }
    const QSize screen = QGuiApplication::primaryScreen()->size();
    std::printf("Peak resident memory of a capture on a %dx%d screen, MiB\n", screen.width(), screen.height());
    std::printf("  frozen pictures: %.1f\n", static_cast<double>(later->frozenBytes) / (1024.0 * 1024.0));
    print("first capture of the process", *first);
    print("a later capture             ", *later);
    std::printf("ratio later capture's growth / frozen pictures: %.2f\n",
                static_cast<double>(later->peakKiB - later->beforeKiB) * 1024.0 / static_cast<double>(later->frozenBytes));
    return 0;
}
