// Hotkey to overlay painted whatever came before it: the first capture after the program's start,
// the capture after one that was cancelled (Escape), after one that was copied (a drag, Ctrl+C),
// after one that was sent (a drag, Enter, its reading and posting done: the success notification
// came), and after the program's idle release (a rest of a little over a minute). Each against
// `flameshot gui` timed by the same watcher, interleaved: one flameshot capture after each of
// ours. The real nuvlo-capture signed in against the local service, keys through XTEST
// (xdotool), a watcher of its own on the root windows' pixels (support/ScreenWatcher.h). Run it
// through bench/Nuvlo_Capture/overlay-readiness-benchmark.sh, which starts the service, an Xvfb per
// screen size, a private session bus with a keyring and flameshot's daemon.
//
//   bench_CaptureOverlayReadinessBenchmark [runs=5] [--no-idle] [--ours-only]
//
// Each run starts the program afresh. --no-idle leaves out the capture after the idle release
// (which costs each run a minute's rest); --ours-only leaves flameshot out (to look into ours). Targets: each at most 100 ms at 1920x1080 and 150 ms
// at 3840x2160 on a quiet machine.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "PlatformGui/dbus/TestNotificationServer.h"
#include "support/Figures.h"
#include "support/KeptSignIn.h"
#include "support/RunTask.h"
#include "support/ScreenWatcher.h"
#include "support/TimedProcess.h"
#include "support/TracedProgram.h"

namespace {

using namespace nuvlo::bench;
using namespace std::chrono_literals;

using Keys = std::vector<std::string>;

void xdotool(Keys arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    runQuietly(arguments);
}

// What came before the timed capture, in the order a run takes them.
enum class Before { start, cancelled, copied, sent, idleRelease };

constexpr const char* kBeforeNames[] = {"first capture after the start", "after a cancelled capture", "after a copied capture",
                                        "after a sent capture", "after the idle release"};

class Bench {
public:
    explicit Bench(ScreenWatcher& watcher) : watcher_(watcher), notifications_(QStringList{QStringLiteral("body")}) {}

    bool notificationServerReady() const { return notifications_.isRegistered(); }

    // The trigger, the watcher's sighting of every screen covered and changed; then `end` ends
    // the capture and the screen must be plain again. The time goes into `into`.
    bool time(const Keys& trigger, std::vector<double>& into, const std::function<bool()>& end, const char* who) {
        if (!watcher_.waitForPlainScreen(5s)) {
            std::fprintf(stderr, "%s: the screen was not plain before the trigger\n", who);
            return false;
        }
        watcher_.arm();
        const auto start = BenchClock::now();
        const pid_t triggering = spawnQuietly(trigger);
        const auto sighting = watcher_.waitForOverlay(20s);
        const bool ended = sighting && sighting->visible && end();
        terminateAndReap(triggering);
        if (!sighting || !sighting->visible || !ended) {
            std::fprintf(stderr, "%s: the overlay did not show on every screen or did not end as asked\n", who);
            return false;
        }
        into.push_back(millisecondsBetween(start, *sighting->visible));
        return true;
    }

    bool escape() {
        for (int attempt = 0; attempt < 5; ++attempt) {
            xdotool({"key", "Escape"});
            if (watcher_.waitForPlainScreen(2s)) return true;
        }
        return false;
    }

    // A drag over the whole main monitor, then `key`, then the screen plain again.
    bool selectAll(const char* key) {
        const int w = watcher_.width(), h = watcher_.height();
        std::this_thread::sleep_for(150ms);
        xdotool({"mousemove", "0", "0", "mousedown", "1", "mousemove", "--sync", std::to_string(w / 2), std::to_string(h / 2),
                 "mousemove", std::to_string(w - 1), std::to_string(h - 1), "mouseup", "1"});
        std::this_thread::sleep_for(150ms);
        xdotool({"key", key});
        return watcher_.waitForPlainScreen(5s);
    }

    bool copy() { return selectAll("ctrl+c"); }

    // Sent, then read and posted: the success notification comes.
    bool send() {
        const std::size_t before = notifications_.notifications().size();
        if (!selectAll("Return")) return false;
        const bool arrived = nuvlo::testing::waitUntil([&] { return notifications_.notifications().size() > before; }, 60s);
        if (!arrived) {
            std::fprintf(stderr, "the sent capture brought no notification within a minute\n");
            return false;
        }
        const auto& last = notifications_.notifications().back();
        if (!(last.summary + " " + last.body).contains(QStringLiteral("Captured successfully!"))) {
            std::fprintf(stderr, "the sent capture failed: %s / %s\n", last.summary.toUtf8().constData(), last.body.toUtf8().constData());
            return false;
        }
        return true;
    }

private:
    ScreenWatcher& watcher_;
    nuvlo::platformgui::testing::TestNotificationServer notifications_;
};

// A pause between captures, as between a user's; the event loop turns so the notification
// server answers meanwhile.
void settle(std::chrono::milliseconds pause = 300ms) { nuvlo::testing::spin(pause); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int runs = 5;
    bool idle = true;
    bool oursOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-idle") == 0) {
            idle = false;
        } else if (std::strcmp(argv[i], "--ours-only") == 0) {
            oursOnly = true;
        } else {
            runs = std::max(1, std::atoi(argv[i]));
        }
    }
    if (!nuvlo::testing::keepSignIn()) {
        std::fprintf(stderr, "the sign-in was not kept in the keyring\n");
        return 1;
    }
    ScreenWatcher watcher;
    Bench bench(watcher);
    if (!bench.notificationServerReady()) {
        std::fprintf(stderr, "another notification server owns the name on the session bus\n");
        return 1;
    }
    const Keys hotkey{"xdotool", "key", "super+shift+a"};  // the program's default capture hotkey
    const Keys flameshot{"flameshot", "gui"};
    std::map<Before, std::vector<double>> ours;
    std::vector<double> theirs;
    const auto escape = [&] { return bench.escape(); };
    // flameshot now and then shows nothing for a trigger, or stays after Escape: such a capture
    // is tried again, and counted.
    int flameshotRetries = 0;
    const auto flameshotOnce = [&] {
        if (oursOnly) return true;
        for (int attempt = 0; attempt < 3; ++attempt) {
            settle();
            if (bench.time(flameshot, theirs, escape, "flameshot gui")) return true;
            ++flameshotRetries;
            bench.escape();
        }
        return false;
    };
    // An untimed flameshot capture: its first loads what later ones find ready.
    std::vector<double> warmUp;
    if (!oursOnly && !bench.time(flameshot, warmUp, escape, "flameshot gui") && !bench.escape()) return 1;

    for (int run = 0; run < runs; ++run) {
        QTemporaryDir home;
        TracedProgram program(home);
        if (!program.waitUntilReady()) {
            std::fprintf(stderr, "nuvlo-capture did not become ready:\n%s\n", program.trace().c_str());
            return 1;
        }
        // A moment after the start, as a user's first hotkey comes.
        settle(1000ms);
        const auto failed = [&] {
            std::fprintf(stderr, "%s\n", program.trace().c_str());
            return 1;
        };
        if (!bench.time(hotkey, ours[Before::start], escape, kBeforeNames[0])) return failed();
        if (!flameshotOnce()) return 1;
        settle();
        if (!bench.time(hotkey, ours[Before::cancelled], [&] { return bench.copy(); }, kBeforeNames[1])) return failed();
        if (!flameshotOnce()) return 1;
        settle(1200ms);  // the copy's card goes after a second
        if (!bench.time(hotkey, ours[Before::copied], [&] { return bench.send(); }, kBeforeNames[2])) return failed();
        if (!flameshotOnce()) return 1;
        settle();
        if (!bench.time(hotkey, ours[Before::sent], escape, kBeforeNames[3])) return failed();
        if (idle) {
            if (!flameshotOnce()) return 1;
            // The program lets go of what it keeps for the next capture a minute after the last.
            settle(65s);
            if (!bench.time(hotkey, ours[Before::idleRelease], escape, kBeforeNames[4])) return failed();
        }
        if (!flameshotOnce()) return 1;
        std::fprintf(stderr, "run %d of %d done (load %s)\n", run + 1, runs, loadAverage().c_str());
    }

    const double target = watcher.height() > 1080 ? 150.0 : 100.0;
    std::printf("Hotkey to overlay painted, %d X screen(s) of %dx%d, %d run(s) each a fresh start, medians in ms (load %s)\n",
                watcher.screens(), watcher.width(), watcher.height(), runs, loadAverage().c_str());
    const double reference = oursOnly ? 0.0 : median(theirs);
    for (const auto& [before, times] : ours) {
        const auto [low, high] = std::minmax_element(times.begin(), times.end());
        std::printf("  %-32s %7.1f  (%.1f-%.1f)  / flameshot gui %.2f  / target %.0f ms %.2f\n", kBeforeNames[int(before)], median(times),
                    *low, *high, oursOnly ? 0.0 : median(times) / reference, target, median(times) / target);
    }
    if (!oursOnly) {
        std::printf("  %-32s %7.1f  (%zu captures, interleaved; %d tried again)\n", "flameshot gui", reference, theirs.size(),
                    flameshotRetries);
    }
    return 0;
}
