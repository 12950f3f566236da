// Memory over a day of captures: the real program signed in against the local service takes 50
// full captures of a 1920x1080 screen of text (region, recognition, upload, post), and its
// anonymous memory (what the machine keeps for it in RAM or swap: the target figure), its shared
// memory (SysV segments), and beside them its resident (RSS), private (USS) and proportional
// (PSS) memory, which also count pages of files that can leave at any time, is read from /proc at idle
// after sign-in, after captures 1, 10, 25 and 50 (each once the capture's notification came and
// the program settled), and after a 65 s rest, once the program's idle release has passed (the
// recognition engines and the PNG writer's buffers are let go a minute after the last capture;
// the overlay's windows and the screen's segments stay). Then one more capture shows what
// the release costs: its hotkey to overlay and its Enter to notification against the warm
// captures' medians.
// Run it through bench/Nuvlo_Capture/capture-road-benchmark.sh. With NUVLO_BENCH_HEAPTRACK=<file>
// the program runs under heaptrack's preload and is killed after the rest's reading, so the
// recording's leaks are what the rest kept (heaptrack_interpret < file | gzip, then heaptrack_print).
//
//   bench_CaptureDayMemoryBenchmark [captures=50]
//
// After the rest, what is left over idle is broken down by kind of mapping (the heap, anonymous
// maps such as the worker threads' heaps, SysV shared memory, libraries), to show what holds it.
//
// Targets: idle at most 12 MiB anonymous; after the rest at most idle + 8 MiB anonymous; no
// growth between capture 25 and 50.
#include <QApplication>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/CapturingProgram.h"
#include "support/Figures.h"

namespace {

using namespace nuvlo::bench;
using namespace std::chrono_literals;

struct Row {
    std::string label;
    MemoryFigures memory;
    std::map<std::string, MemoryFigures> byKind;
};

void printFigures(const char* label, const MemoryFigures& figures) {
    std::printf("  %-32s anonymous %6.1f MiB (swapped %4.1f)  shared memory %5.1f MiB  RSS %6.1f MiB  USS %6.1f MiB  PSS %6.1f MiB\n",
                label, mebibytes(figures.anonymousKiB), mebibytes(figures.swapKiB), mebibytes(figures.sharedMemoryKiB),
                mebibytes(figures.rssKiB), mebibytes(figures.ussKiB), mebibytes(figures.pssKiB));
}

// Each kind of mapping's change from `from` to `to`, the kinds that changed by 0.5 MiB or more.
void printGrowthByKind(const std::map<std::string, MemoryFigures>& from, const std::map<std::string, MemoryFigures>& to) {
    std::set<std::string> kinds;
    for (const auto& [kind, figures] : from) kinds.insert(kind);
    for (const auto& [kind, figures] : to) kinds.insert(kind);
    for (const std::string& kind : kinds) {
        const auto before = from.contains(kind) ? from.at(kind) : MemoryFigures{};
        const auto after = to.contains(kind) ? to.at(kind) : MemoryFigures{};
        if (std::abs(after.rssKiB - before.rssKiB) < 512 && std::abs(after.anonymousKiB - before.anonymousKiB) < 512) continue;
        std::printf("    %-30s anonymous %+6.1f MiB  RSS %+6.1f MiB  USS %+6.1f MiB  PSS %+6.1f MiB\n", kind.c_str(),
                    mebibytes(after.anonymousKiB - before.anonymousKiB), mebibytes(after.rssKiB - before.rssKiB),
                    mebibytes(after.ussKiB - before.ussKiB), mebibytes(after.pssKiB - before.pssKiB));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int captures = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const std::set<int> readAfter{1, 10, 25, captures};
    TextScreenWindow text;
    CapturingProgram program;
    if (const std::string failure = program.start(); !failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    std::vector<Row> rows;
    const auto read = [&](std::string label) {
        const auto memory = program.memory();
        if (!memory) return false;
        rows.push_back({std::move(label), *memory, program.memoryByKind()});
        std::fprintf(stderr, "%s: anonymous %.1f MiB, RSS %.1f MiB, USS %.1f MiB, PSS %.1f MiB\n", rows.back().label.c_str(),
                     mebibytes(memory->anonymousKiB), mebibytes(memory->rssKiB), mebibytes(memory->ussKiB), mebibytes(memory->pssKiB));
        return true;
    };
    nuvlo::testing::spin(3s);
    if (!read("idle after sign-in")) return 1;

    std::vector<double> times;
    // The overlay of every capture after the first, which finds the kept windows and shared memory.
    std::vector<double> overlayTimes;
    long firstPeakKiB = 0;  // the resident peak of the process up to the end of its first capture
    for (int index = 1; index <= captures; ++index) {
        std::string failure;
        const auto figures = program.capture(text, failure);
        if (!figures) {
            std::fprintf(stderr, "capture %d: %s\n%s\n", index, failure.c_str(), program.trace().c_str());
            return 1;
        }
        times.push_back(figures->enterToNotificationMs);
        if (index > 1) overlayTimes.push_back(figures->hotkeyToOverlayMs);
        if (index == 1) firstPeakKiB = statusKiB("VmHWM", static_cast<pid_t>(program.pid())).value_or(0);
        if (readAfter.contains(index)) {
            nuvlo::testing::spin(2s);
            if (!read("after capture " + std::to_string(index))) return 1;
        }
    }
    // The release comes a minute after the last capture ended; the settling after the last
    // capture counts towards it, the 5 s over it keep the reading clear of the release itself.
    nuvlo::testing::spin(65s);
    if (!read("after a 65 s rest")) return 1;
    if (CapturingProgram::recordsAllocations()) {
        // What the recording holds as leaked is what the rest kept.
        program.kill();
        std::printf("allocations recorded up to the rest; ended there\n");
        return 0;
    }
    std::string failure;
    const auto reloaded = program.capture(text, failure);
    if (!reloaded) {
        std::fprintf(stderr, "capture after the release: %s\n%s\n", failure.c_str(), program.trace().c_str());
        return 1;
    }
    nuvlo::testing::spin(2s);
    if (!read("after the capture that reloads")) return 1;

    std::printf("Memory of nuvlo-capture over %d full captures of a %dx%d screen of text (Enter to notification median %.0f ms)\n",
                captures, text.pictureSize().width(), text.pictureSize().height(), median(times));
    for (const Row& row : rows) printFigures(row.label.c_str(), row.memory);
    const auto find = [&](const std::string& label) {
        for (const Row& row : rows) {
            if (row.label == label) return row;
        }
        return Row{};
    };
    const MemoryFigures idle = rows.front().memory;
    const MemoryFigures rest = find("after a 65 s rest").memory;
    std::printf("what the first capture adds over idle, by kind of mapping:\n");
    printGrowthByKind(rows.front().byKind, find("after capture 1").byKind);
    std::printf("what the rest keeps over idle, by kind of mapping:\n");
    printGrowthByKind(rows.front().byKind, find("after a 65 s rest").byKind);
    std::printf("reload after the idle release: Enter to notification %.0f ms against the warm median %.0f ms (%+.0f ms)\n",
                reloaded->enterToNotificationMs, median(times), reloaded->enterToNotificationMs - median(times));
    if (!overlayTimes.empty()) {
        std::printf("reload after the idle release: hotkey to overlay %.0f ms against the warm median %.0f ms (%+.0f ms; the overlay's "
                    "windows and the screen's segments are kept through the rest)\n",
                    reloaded->hotkeyToOverlayMs, median(overlayTimes), reloaded->hotkeyToOverlayMs - median(overlayTimes));
    }
    std::printf("first capture's resident peak (VmHWM): %.1f MiB (target at most 150)\n", mebibytes(firstPeakKiB));
    std::printf("idle anonymous memory / target 12 MiB: %.2f (RSS %.1f MiB beside it)\n", mebibytes(idle.ownKiB()) / 12.0,
                mebibytes(idle.rssKiB));
    if (captures >= 25) {
        const MemoryFigures at25 = find("after capture 25").memory;
        const MemoryFigures atEnd = find("after capture " + std::to_string(captures)).memory;
        std::printf("growth from capture 25 to %d: anonymous %+.1f MiB, RSS %+.1f MiB, PSS %+.1f MiB (target none)\n", captures,
                    mebibytes(atEnd.ownKiB() - at25.ownKiB()), mebibytes(atEnd.rssKiB - at25.rssKiB), mebibytes(atEnd.pssKiB - at25.pssKiB));
    }
    std::printf("after the 65 s rest, anonymous memory over idle: %+.1f MiB (target at most +8); shared memory %+.1f MiB, RSS %+.1f MiB\n",
                mebibytes(rest.ownKiB() - idle.ownKiB()), mebibytes(rest.sharedMemoryKiB - idle.sharedMemoryKiB),
                mebibytes(rest.rssKiB - idle.rssKiB));
    return 0;
}
