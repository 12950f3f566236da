// From the capture trigger to the overlay on screen: this application against `flameshot gui`
// sent to its running daemon, on the same X screen, interleaved, medians of N runs. Run it
// through bench/Nuvlo_Capture/capture-benchmark.sh, which starts a 3840x2160 Xvfb of its own, a
// private session bus and the flameshot daemon.
//
//   bench_CaptureOverlayBenchmark [runs=15]
//
// Ours is triggered in process (CaptureStore::startCapture, what the menu and the hotkey call)
// and timed to the moment every overlay has painted and the X server has taken the pixels.
// flameshot is triggered as its users do, by running `flameshot gui`, which includes starting
// that program. Both are also timed by the same outside watcher (its own X connection): to the
// map of a window covering the screen, and to the first change of the screen's pixels after it.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/CaptureHarness.h"
#include "support/Figures.h"
#include "support/ScreenWatcher.h"
#include "support/TimedProcess.h"

namespace {

using namespace nuvlo::bench;
using namespace std::chrono_literals;

struct Samples {
    std::vector<double> frozen;   // ours only: every monitor frozen, the first overlay about to open
    std::vector<double> painted;  // ours only: the overlay's own paint, seen from inside
    std::vector<double> mapped;
    std::vector<double> visible;
    std::vector<double> peakKiB;  // flameshot only: its capturing process's peak
};

bool timeOurs(CaptureHarness& harness, ScreenWatcher& watcher, Samples& samples) {
    watcher.arm();
    const auto start = BenchClock::now();
    const auto painted = harness.captureUntilPainted();
    const auto sighting = watcher.waitForOverlay(10s);
    const bool closed = harness.closeOverlays();
    const auto frozen = harness.frozenAt();
    if (!painted || !frozen || !sighting || !sighting->visible || !closed || !watcher.waitForPlainScreen(5s)) {
        std::fprintf(stderr, "our capture did not show or did not close\n");
        return false;
    }
    samples.frozen.push_back(millisecondsBetween(start, *frozen));
    samples.painted.push_back(millisecondsBetween(start, *painted));
    samples.mapped.push_back(millisecondsBetween(start, sighting->mapped));
    samples.visible.push_back(millisecondsBetween(start, *sighting->visible));
    return true;
}

bool timeFlameshot(ScreenWatcher& watcher, Samples& samples) {
    watcher.arm();
    const auto start = BenchClock::now();
    const pid_t gui = spawnQuietly({"flameshot", "gui"});
    const auto sighting = watcher.waitForOverlay(20s);
    const auto peak = statusKiB("VmHWM", gui);
    terminateAndReap(gui);
    if (!sighting || !sighting->visible || !watcher.waitForPlainScreen(5s)) {
        std::fprintf(stderr, "flameshot's overlay did not show or did not close\n");
        return false;
    }
    samples.mapped.push_back(millisecondsBetween(start, sighting->mapped));
    samples.visible.push_back(millisecondsBetween(start, *sighting->visible));
    if (peak) samples.peakKiB.push_back(static_cast<double>(*peak));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    ScreenWatcher watcher;
    CaptureHarness harness;

    Samples ours, flameshot;
    // One untimed run each: the first capture of a process loads fonts and cursors, and the
    // first flameshot start fills the file cache.
    Samples warmUp;
    if (!timeOurs(harness, watcher, warmUp) || !timeFlameshot(watcher, warmUp)) return 1;
    for (int run = 0; run < runs; ++run) {
        CaptureHarness::settle(300ms);
        const bool oursFirst = run % 2 == 0;
        if (oursFirst && !timeOurs(harness, watcher, ours)) return 1;
        CaptureHarness::settle(300ms);
        if (!timeFlameshot(watcher, flameshot)) return 1;
        if (!oursFirst) {
            CaptureHarness::settle(300ms);
            if (!timeOurs(harness, watcher, ours)) return 1;
        }
    }

    const double oursPainted = median(ours.painted), oursMapped = median(ours.mapped), oursVisible = median(ours.visible);
    const double theirsMapped = median(flameshot.mapped), theirsVisible = median(flameshot.visible);
    std::printf("Capture trigger to overlay on a %dx%d screen, %d interleaved runs each, medians in ms\n", watcher.width(),
                watcher.height(), runs);
    std::printf("  ours, every monitor frozen:                     %8.1f\n", median(ours.frozen));
    std::printf("  ours, every overlay painted (seen from inside): %8.1f\n", oursPainted);
    std::printf("  ours, overlay window mapped:                    %8.1f\n", oursMapped);
    std::printf("  ours, screen changed:                           %8.1f\n", oursVisible);
    std::printf("  flameshot gui, overlay window mapped:           %8.1f\n", theirsMapped);
    std::printf("  flameshot gui, screen changed:                  %8.1f\n", theirsVisible);
    std::printf("Peak resident memory, MiB: ours (the whole benchmark process) %.1f, flameshot gui (its process, by the time "
                "its overlay showed; median) %.1f\n",
                mebibytes(statusKiB("VmHWM").value_or(0)), median(flameshot.peakKiB) / 1024.0);
    std::printf("ratio ours painted / flameshot mapped: %.2f\n", oursPainted / theirsMapped);
    std::printf("ratio ours/flameshot (trigger to screen changed): %.2f\n", oursVisible / theirsVisible);
    return 0;
}
