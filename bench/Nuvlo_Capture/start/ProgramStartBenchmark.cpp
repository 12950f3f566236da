// The program as a user starts it, beside flameshot's daemon started the same way: time from
// starting each program to its tray icon reaching the tray (for ours also the hotkey grabbed:
// the "ready hotkey=grabbed tray=shown" line of its trace), and each one's memory once it has
// been idle for the same wait: anonymous memory (what the machine keeps for it), and beside it
// resident (RSS), private (USS) and proportional (PSS). Ours must start without a word on its
// standard error other than its trace: a start that writes anything else is counted. The programs
// take turns run by run, each start in a fresh home, and one small tray of the benchmark's own
// (support/TrayHost.h) receives both icons.
//
// This process maps neither Qt 6 nor Qt 5 (it is plain C++ on xcb): a tray host that shared a
// program's libraries would lower that program's PSS and warm its pages for it. Ours must find a
// sign-in kept in the keyring (bench_SignInKeeper); run it through
// bench/Nuvlo_Capture/program-start-benchmark.sh, which installs flameshot, starts the service,
// an Xvfb and a private session bus with a keyring, and keeps the sign-in.
//
//   bench_ProgramStartBenchmark <nuvlo-capture> [starts=9]
//
// Targets: start to the tray icon at most 0.9x flameshot's daemon; idle anonymous memory at most
// 12 MiB; no start of ours writes a warning.
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../support/Figures.h"
#include "../support/ProcessMemory.h"
#include "../support/TimedProcess.h"
#include "../support/TrayHost.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using nuvlo::bench::BenchClock;
using nuvlo::bench::MemoryFigures;
using nuvlo::bench::mebibytesOf;
using nuvlo::bench::median;
using nuvlo::bench::millisecondsBetween;
namespace fs = std::filesystem;

constexpr auto kIdleWait = 5s;

// A home of the programs' own: settings, data, state, cache, runtime and temporary folders, fresh
// for each start (flameshot keeps its single-instance lock in the temporary folder; ours keeps its
// queue of unsent captures in the state folder, and a queue left there by another run would be
// carried on at start: its captures read, their text recognised).
class FreshHome {
public:
    FreshHome() {
        std::string pattern = (fs::temp_directory_path() / "program-start.XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a home folder");
        root_ = pattern;
        for (const char* folder : {"config", "data", "state", "cache", "runtime", "tmp"}) fs::create_directory(root_ / folder);
        fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    }
    ~FreshHome() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;

    // The benchmark's environment with the folders pointed here, plus `extra` ("NAME=value").
    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> replaced{"XDG_CONFIG_HOME=" + (root_ / "config").string(), "XDG_DATA_HOME=" + (root_ / "data").string(),
                                          "XDG_STATE_HOME=" + (root_ / "state").string(),
                                          "XDG_CACHE_HOME=" + (root_ / "cache").string(), "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(),
                                          "TMPDIR=" + (root_ / "tmp").string(), "QT_QPA_PLATFORM=xcb"};
        replaced.insert(replaced.end(), extra.begin(), extra.end());
        std::vector<std::string> result;
        for (char** variable = environ; *variable; ++variable) {
            const std::string entry(*variable);
            const std::string name = entry.substr(0, entry.find('=') + 1);
            bool overridden = false;
            for (const std::string& own : replaced) overridden = overridden || own.rfind(name, 0) == 0;
            if (!overridden) result.push_back(entry);
        }
        result.insert(result.end(), replaced.begin(), replaced.end());
        return result;
    }

private:
    fs::path root_;
};

// Reads what is waiting on the non-blocking descriptor, for at most `wait`.
void drain(int descriptor, std::string& into, std::chrono::milliseconds wait) {
    pollfd readable{descriptor, POLLIN, 0};
    if (poll(&readable, 1, static_cast<int>(wait.count())) <= 0) return;
    char buffer[4096];
    for (ssize_t got; (got = read(descriptor, buffer, sizeof buffer)) > 0;) into.append(buffer, static_cast<std::size_t>(got));
}

bool running(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

void stop(nuvlo::bench::WatchedProcess& process) {
    kill(process.pid, SIGTERM);
    const auto deadline = BenchClock::now() + 10s;
    while (BenchClock::now() < deadline && running(process.pid)) usleep(20000);
    if (running(process.pid)) {
        kill(process.pid, SIGKILL);
        waitpid(process.pid, nullptr, 0);
    }
    close(process.errorOutput);
}

struct Start {
    double readyMs = 0;
    MemoryFigures idle;
    std::string said;  // what the program wrote besides its trace lines, up to the end of the idle wait
};

// The lines of `output` that are neither the program's trace nor its own log below warnings (a
// log level chosen in the environment) with their indented or braced continuation lines.
std::string besidesTrace(const std::string& output) {
    std::string said;
    std::size_t at = 0;
    while (at < output.size()) {
        const std::size_t end = std::min(output.find('\n', at), output.size());
        const std::string line = output.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line.rfind("trace ", 0) == 0 || line.find_first_of(" \t{}") == 0) continue;
        const bool quietLog = line.find("] info: ") != std::string::npos || line.find("] debug: ") != std::string::npos ||
                              line.find("] trace: ") != std::string::npos;
        if (!quietLog) said += line + "\n";
    }
    return said;
}

// One start of a program: the time until its icon is in the tray (and `readyLine`, when given,
// is in its standard error), then its memory after the idle wait; the program is ended after.
std::optional<Start> startOnce(nuvlo::bench::TrayHost& tray, const std::string& program, const std::vector<std::string>& environment,
                               const std::string& readyLine, const char* who) {
    tray.arm();
    const auto started = BenchClock::now();
    auto process = nuvlo::bench::spawnWatched({program}, environment);
    std::optional<BenchClock::time_point> lineSeen;
    std::string output;
    const auto deadline = started + 20s;
    while (!readyLine.empty() && !lineSeen && BenchClock::now() < deadline && running(process.pid)) {
        drain(process.errorOutput, output, 1ms);
        if (output.find(readyLine) != std::string::npos) lineSeen = BenchClock::now();
    }
    const auto docked = tray.waitForIcon(20s);
    if (!docked || (!readyLine.empty() && !lineSeen)) {
        drain(process.errorOutput, output, 100ms);
        std::fprintf(stderr, "%s did not show its tray icon within 20 s%s:\n%s\n", who, readyLine.empty() ? "" : " or become ready",
                     output.c_str());
        stop(process);
        return std::nullopt;
    }
    const auto ready = lineSeen ? std::max(*docked, *lineSeen) : *docked;
    // The idle wait, reading what the program writes so that it never blocks on a full pipe.
    const auto idleUntil = BenchClock::now() + kIdleWait;
    while (BenchClock::now() < idleUntil) drain(process.errorOutput, output, 50ms);
    const Start figures{millisecondsBetween(started, ready), nuvlo::bench::readProcessMemory(process.pid).value_or(MemoryFigures{}),
                        readyLine.empty() ? std::string() : besidesTrace(output)};
    stop(process);
    return figures;
}

bool flameshotOnBus() {
    FILE* answer = popen("dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                         "org.freedesktop.DBus.NameHasOwner string:org.flameshot.Flameshot 2>/dev/null",
                         "r");
    if (!answer) return false;
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, answer)) text += buffer;
    pclose(answer);
    return text.find("boolean true") != std::string::npos;
}

struct Side {
    std::vector<double> ms, anonymous, rss, uss, pss;
    int startsThatSaidSomething = 0;
    std::set<std::string> said;  // every distinct line, without its time stamp
    void add(const Start& start) {
        ms.push_back(start.readyMs);
        anonymous.push_back(double(start.idle.ownKiB()));
        rss.push_back(double(start.idle.rssKiB));
        uss.push_back(double(start.idle.ussKiB));
        pss.push_back(double(start.idle.pssKiB));
        if (start.said.empty()) return;
        ++startsThatSaidSomething;
        std::size_t at = 0;
        while (at < start.said.size()) {
            const std::size_t end = start.said.find('\n', at);
            std::string line = start.said.substr(at, end - at);
            // "2026-12-16 07:39:25.560 [Module] ..." loses its date and time.
            if (line.size() > 24 && line[4] == '-' && line[10] == ' ') line = line.substr(24);
            said.insert(line);
            at = end + 1;
        }
    }
    void printMemory(const char* who) const {
        std::printf("  %-16s anonymous %5.1f MiB  RSS %6.1f MiB  USS %6.1f MiB  PSS %6.1f MiB\n", who, median(anonymous) / 1024.0,
                    median(rss) / 1024.0, median(uss) / 1024.0, median(pss) / 1024.0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <nuvlo-capture> [starts=9]\n", argv[0]);
        return 2;
    }
    const std::string ours = argv[1];
    const int starts = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    signal(SIGPIPE, SIG_IGN);
    nuvlo::bench::TrayHost tray;

    Side oursSide, theirsSide;
    int flameshotRetries = 0;
    for (int run = 0; run < starts; ++run) {
        // Turns alternate which program starts first.
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (run + turn) % 2 == 0;
            if (oursNow) {
                FreshHome home;
                const auto start = startOnce(tray, ours, home.environment({"NUVLO_CAPTURE_TRACE=1"}), "ready hotkey=grabbed tray=shown",
                                             "nuvlo-capture");
                if (!start) return 1;
                oursSide.add(*start);
                continue;
            }
            // flameshot now and then never asks the tray to take its icon (seen about once in ten
            // starts, its process running on): such a start is tried again, and counted.
            std::optional<Start> start;
            for (int attempt = 0; attempt < 3 && !start; ++attempt) {
                FreshHome home;
                start = startOnce(tray, "flameshot", home.environment(), {}, "flameshot");
                if (!start) ++flameshotRetries;
                for (int wait = 0; wait < 100 && flameshotOnBus(); ++wait) usleep(100000);
            }
            if (!start) return 1;
            theirsSide.add(*start);
        }
    }

    std::printf("Start to tray icon in a tray of a process without Qt, %d interleaved starts each, medians (load %s)\n", starts,
                nuvlo::bench::loadAverage().c_str());
    std::printf("  nuvlo-capture, signed in (icon and hotkey): %7.1f ms\n", median(oursSide.ms));
    std::printf("  flameshot daemon (icon):                    %7.1f ms   (%d start(s) without an icon tried again)\n",
                median(theirsSide.ms), flameshotRetries);
    std::printf("Memory after %lld s idle (no process here shares either program's libraries):\n",
                static_cast<long long>(kIdleWait.count()));
    oursSide.printMemory("nuvlo-capture");
    theirsSide.printMemory("flameshot daemon");
    std::printf("idle anonymous memory, nuvlo-capture / target 12 MiB: %.2f\n", median(oursSide.anonymous) / 1024.0 / 12.0);
    std::printf("starts of nuvlo-capture that wrote anything besides the trace (target none): %d of %d\n", oursSide.startsThatSaidSomething,
                starts);
    for (const std::string& line : oursSide.said) std::printf("    %s\n", line.c_str());
    std::printf("idle PSS, nuvlo-capture / flameshot: %.2f\n", median(oursSide.pss) / median(theirsSide.pss));
    std::printf("idle private memory (USS), nuvlo-capture / flameshot (target at most 1.2): %.2f\n",
                median(oursSide.uss) / median(theirsSide.uss));
    std::printf("start time, nuvlo-capture / flameshot (target at most 0.9): %.2f\n", median(oursSide.ms) / median(theirsSide.ms));
    return 0;
}
