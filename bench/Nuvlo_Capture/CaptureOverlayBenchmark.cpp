// From the capture trigger to the overlay on screen, both programs triggered from outside and
// timed by one outside watcher: nuvlo-capture running signed in against the local service, by
// its hotkey pressed with xdotool and by a later start with --capture (a process handing the
// request to the running one, as `flameshot gui` does to its daemon), and flameshot by
// `flameshot gui`. Interleaved run by run, medians of N runs. Run it through
// bench/Nuvlo_Capture/capture-benchmark.sh, which starts the local service, an Xvfb of its own, a
// private session bus with a keyring, and flameshot's daemon.
//
//   bench_CaptureOverlayBenchmark [runs=15] [--ours-only]
//
// The watcher (its own X connection, its own thread) sees the map of a window covering each X
// screen, then polls one pixel of each screen until every screen shows something else than the
// plain grey it painted: the first frame of every overlay. Each capture is closed with Escape.
// --ours-only leaves flameshot out (the two-monitor run, which has an absolute target).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/Figures.h"
#include "support/KeptSignIn.h"
#include "support/ScreenWatcher.h"
#include "support/TimedProcess.h"
#include "support/TracedProgram.h"

namespace {

using namespace nuvlo::bench;
using namespace std::chrono_literals;

const std::string kProgram = TracedProgram::executable();
constexpr const char* kHotkey = "super+shift+a";  // the program's default capture hotkey

struct Samples {
    std::vector<double> mapped;
    std::vector<double> visible;
};

// One capture: the trigger, the watcher's sighting, then Escape until every screen is plain again.
bool timeCapture(ScreenWatcher& watcher, const std::vector<std::string>& trigger, Samples& samples, const char* who) {
    watcher.arm();
    const auto start = BenchClock::now();
    const pid_t triggering = spawnQuietly(trigger);
    const auto sighting = watcher.waitForOverlay(20s);
    bool closed = false;
    for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
        runQuietly({"xdotool", "key", "Escape"});
        closed = watcher.waitForPlainScreen(2s);
    }
    terminateAndReap(triggering);  // a trigger that is its own program and still runs
    if (!sighting || !sighting->visible || !closed) {
        std::fprintf(stderr, "%s: the overlay did not show on every screen or did not close\n", who);
        return false;
    }
    samples.mapped.push_back(millisecondsBetween(start, sighting->mapped));
    samples.visible.push_back(millisecondsBetween(start, *sighting->visible));
    return true;
}

void settle() { std::this_thread::sleep_for(300ms); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int runs = 15;
    bool oursOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ours-only") == 0) {
            oursOnly = true;
        } else {
            runs = std::max(3, std::atoi(argv[i]));
        }
    }
    if (!nuvlo::testing::keepSignIn()) {
        std::fprintf(stderr, "the sign-in was not kept in the keyring\n");
        return 1;
    }
    ScreenWatcher watcher;
    QTemporaryDir home;
    TracedProgram ours(home);
    if (!ours.waitUntilReady()) {
        std::fprintf(stderr, "nuvlo-capture did not become ready:\n%s\n", ours.trace().c_str());
        return 1;
    }

    const std::vector<std::string> hotkey{"xdotool", "key", kHotkey};
    const std::vector<std::string> command{kProgram, "--capture"};
    const std::vector<std::string> flameshot{"flameshot", "gui"};
    Samples byHotkey, byCommand, theirs;
    // One untimed run each: a first capture loads fonts and cursors, a first start fills the file cache.
    Samples warmUp;
    if (!timeCapture(watcher, hotkey, warmUp, "ours (hotkey)") || !timeCapture(watcher, command, warmUp, "ours (--capture)")) {
        std::fprintf(stderr, "%s\n", ours.trace().c_str());
        return 1;
    }
    if (!oursOnly && !timeCapture(watcher, flameshot, warmUp, "flameshot gui")) return 1;
    for (int run = 0; run < runs; ++run) {
        // The order rotates, so no side always follows the same other.
        for (int turn = 0; turn < 3; ++turn) {
            settle();
            switch ((run + turn) % 3) {
                case 0:
                    if (!timeCapture(watcher, hotkey, byHotkey, "ours (hotkey)")) return 1;
                    break;
                case 1:
                    if (!timeCapture(watcher, command, byCommand, "ours (--capture)")) return 1;
                    break;
                case 2:
                    if (!oursOnly && !timeCapture(watcher, flameshot, theirs, "flameshot gui")) return 1;
                    break;
            }
        }
    }

    std::printf("Trigger to every overlay shown, %d X screen(s) of %dx%d, %d interleaved runs each, medians in ms "
                "(load %s)\n",
                watcher.screens(), watcher.width(), watcher.height(), runs, loadAverage().c_str());
    std::printf("  ours, xdotool hotkey:      window mapped %8.1f   first frame %8.1f\n", median(byHotkey.mapped),
                median(byHotkey.visible));
    std::printf("  ours, nuvlo-capture --capture: mapped %8.1f   first frame %8.1f\n", median(byCommand.mapped),
                median(byCommand.visible));
    if (oursOnly) {
        std::printf("ratio ours hotkey / 100 ms target: %.2f\n", median(byHotkey.visible) / 100.0);
        return 0;
    }
    std::printf("  flameshot gui:             window mapped %8.1f   first frame %8.1f\n", median(theirs.mapped),
                median(theirs.visible));
    std::printf("ratio ours --capture / flameshot gui (a process each, like for like): %.2f\n",
                median(byCommand.visible) / median(theirs.visible));
    std::printf("ratio ours hotkey / flameshot gui: %.2f\n", median(byHotkey.visible) / median(theirs.visible));
    return 0;
}
