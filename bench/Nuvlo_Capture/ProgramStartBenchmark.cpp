// The program as a user starts it, beside flameshot's daemon started the same way: time from
// starting each program to its tray icon reaching the tray (for ours also the hotkey grabbed:
// the "ready hotkey=grabbed tray=shown" line of its trace), and each one's proportional memory
// (PSS) once it has been idle for the same wait. Ours is signed in against the local service.
// The programs take turns run by run, each start in a fresh home, and one small tray of the
// benchmark's own (support/TrayHost.h) receives both icons. Run it through
// bench/Nuvlo_Capture/program-start-benchmark.sh, which installs flameshot and starts the
// service, an Xvfb and a private session bus with a keyring.
//
//   bench_ProgramStartBenchmark [starts=9]
//
// Target: start to tray icon and hotkey at most 150 ms (median).
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "support/Figures.h"
#include "support/TrayHost.h"
#include "support/KeptSignIn.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::bench::BenchClock;
using nuvlo::bench::millisecondsBetween;
namespace support = nuvlo::testing;

const QString kProgram = QStringLiteral(NUVLO_BINARY_DIR "/src/Nuvlo_Capture/nuvlo-capture");
constexpr auto kIdleWait = 5s;

// A home of the programs' own: settings, data, cache, runtime and temporary folders, fresh for
// each start (flameshot keeps its single-instance lock in the temporary folder).
struct FreshHome {
    FreshHome() {
        for (const char* folder : {"config", "data", "cache", "runtime", "tmp"}) QDir(dir.path()).mkdir(folder);
        QFile::setPermissions(dir.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcessEnvironment environment() const {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        environment.insert("XDG_DATA_HOME", dir.filePath("data"));
        environment.insert("XDG_CACHE_HOME", dir.filePath("cache"));
        environment.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
        environment.insert("TMPDIR", dir.filePath("tmp"));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        return environment;
    }
    QTemporaryDir dir;
};

// The "Pss:" figure of /proc/<pid>/smaps_rollup in KiB.
std::optional<long> pssKiB(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Pss:")) return line.mid(4).trimmed().split(' ').value(0).toLong();
    }
    return std::nullopt;
}

struct Start {
    double readyMs = 0;
    long idlePssKiB = 0;
};

// One start of a program: the time until its icon is in the tray (and `readyLine`, when given,
// is in its standard error), then its PSS after the idle wait; the program is ended after.
std::optional<Start> startOnce(nuvlo::bench::TrayHost& tray, const QString& program, const QProcessEnvironment& environment,
                               const QByteArray& readyLine, const char* who) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    tray.arm();
    const auto started = BenchClock::now();
    process.start(program, {});
    if (!process.waitForStarted(10000)) return std::nullopt;
    std::optional<BenchClock::time_point> lineSeen;
    QByteArray output;
    const auto deadline = started + 20s;
    while (BenchClock::now() < deadline && (!lineSeen && !readyLine.isEmpty())) {
        process.waitForReadyRead(1);
        output += process.readAllStandardError();
        if (output.contains(readyLine)) lineSeen = BenchClock::now();
        if (process.state() == QProcess::NotRunning) break;
    }
    const auto docked = tray.waitForIcon(20s);
    if (!docked || (!readyLine.isEmpty() && !lineSeen)) {
        output += process.readAllStandardError();
        std::fprintf(stderr, "%s did not show its tray icon within 20 s%s:\n%s\n", who, readyLine.isEmpty() ? "" : " or become ready",
                     output.constData());
        return std::nullopt;
    }
    const auto ready = lineSeen ? std::max(*docked, *lineSeen) : *docked;
    // The idle wait, reading what the program writes so that it never blocks on a full pipe.
    const auto idleUntil = BenchClock::now() + kIdleWait;
    while (BenchClock::now() < idleUntil) {
        process.waitForReadyRead(50);
        process.readAllStandardError();
    }
    Start figures{millisecondsBetween(started, ready), pssKiB(process.processId()).value_or(0)};
    process.terminate();
    if (!process.waitForFinished(10000)) process.kill();
    process.waitForFinished(5000);
    return figures;
}

bool flameshotOnBus() { return QDBusConnection::sessionBus().interface()->isServiceRegistered("org.flameshot.Flameshot"); }

double medianOf(std::vector<double> values) { return nuvlo::bench::median(std::move(values)); }

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    if (QStandardPaths::findExecutable(QStringLiteral("flameshot")).isEmpty()) {
        std::fprintf(stderr, "flameshot is not installed (program-start-benchmark.sh installs it)\n");
        return 1;
    }
    if (!support::keepSignIn()) {
        std::fprintf(stderr, "the sign-in was not kept in the keyring\n");
        return 1;
    }
    nuvlo::bench::TrayHost tray;

    std::vector<double> oursMs, theirsMs, oursPss, theirsPss;
    int flameshotRetries = 0;
    for (int run = 0; run < starts; ++run) {
        // Turns alternate which program starts first.
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (run + turn) % 2 == 0;
            FreshHome home;
            if (oursNow) {
                auto environment = home.environment();
                environment.insert("NUVLO_CAPTURE_TRACE", "1");
                const auto start = startOnce(tray, kProgram, environment, "ready hotkey=grabbed tray=shown", "nuvlo-capture");
                if (!start) return 1;
                oursMs.push_back(start->readyMs);
                oursPss.push_back(double(start->idlePssKiB));
            } else {
                // flameshot now and then never asks our tray to take its icon (seen about once in
                // ten starts, its process running on): such a start is tried again, and counted.
                std::optional<Start> start;
                for (int attempt = 0; attempt < 3 && !start; ++attempt) {
                    FreshHome again;
                    start = startOnce(tray, QStringLiteral("flameshot"), (attempt ? again : home).environment(), {}, "flameshot");
                    if (!start) ++flameshotRetries;
                    support::waitUntil([] { return !flameshotOnBus(); }, 10s);
                }
                if (!start) return 1;
                theirsMs.push_back(start->readyMs);
                theirsPss.push_back(double(start->idlePssKiB));
            }
        }
    }

    std::printf("Start to tray icon in the tray, %d interleaved starts each, medians (load %s)\n", starts,
                nuvlo::bench::loadAverage().c_str());
    std::printf("  nuvlo-capture, signed in (icon and hotkey): %7.1f ms   (target at most 150 ms)\n", medianOf(oursMs));
    std::printf("  flameshot daemon (icon):                    %7.1f ms   (%d start(s) without an icon tried again)\n",
                medianOf(theirsMs), flameshotRetries);
    std::printf("Proportional memory (PSS) after %lld s idle: nuvlo-capture %.1f MiB, flameshot %.1f MiB\n",
                static_cast<long long>(kIdleWait.count()), medianOf(oursPss) / 1024.0, medianOf(theirsPss) / 1024.0);
    std::printf("idle PSS, nuvlo-capture / flameshot: %.2f\n", medianOf(oursPss) / medianOf(theirsPss));
    std::printf("start time, nuvlo-capture / flameshot: %.2f\n", medianOf(oursMs) / medianOf(theirsMs));
    return 0;
}
