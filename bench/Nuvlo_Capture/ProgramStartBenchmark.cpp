// The program as a user starts it: time from starting nuvlo-capture to its tray icon shown and
// hotkey grabbed (the "ready" line of its trace), its resident memory once idle, and the growth
// over ten captures (each asked for by a later start with --capture and closed with Escape).
// Signed in, against the local service. Beside them, flameshot's daemon started the same way:
// each start in a fresh home, timed to its name on the session bus (its sign of being ready),
// and its resident memory idle after start. Run it through
// bench/Nuvlo_Capture/program-start-benchmark.sh, which installs flameshot and starts the
// service, an Xvfb and a private session bus with a keyring.
//
//   bench_ProgramStartBenchmark [starts=5]
//
// Targets: start under 500 ms, idle under 60 MiB, growth over ten captures under 5 MiB.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "support/Figures.h"
#include "support/KeptSignIn.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
namespace support = nuvlo::testing;

const QString kProgram = QStringLiteral(NUVLO_BINARY_DIR "/src/Nuvlo_Capture/nuvlo-capture");

int runToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A home of the programs' own: settings, data, cache and runtime folders, fresh for each start.
struct FreshHome {
    FreshHome() {
        for (const char* folder : {"config", "data", "cache", "runtime"}) QDir(dir.path()).mkdir(folder);
        QFile::setPermissions(dir.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcessEnvironment environment() const {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        environment.insert("XDG_DATA_HOME", dir.filePath("data"));
        environment.insert("XDG_CACHE_HOME", dir.filePath("cache"));
        environment.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        return environment;
    }
    QTemporaryDir dir;
};

class Program {
public:
    explicit Program(const QTemporaryDir& home) {
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
        environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        environment.insert("NUVLO_CAPTURE_TRACE", "1");
        environment.insert("QT_QPA_PLATFORM", "xcb");
        process.setProcessEnvironment(environment);
    }
    ~Program() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(10000)) process.kill();
        process.waitForFinished(5000);
    }

    // Milliseconds from the start to the line, or nothing.
    std::optional<double> start() {
        timer.start();
        process.start(kProgram, {});
        if (!process.waitForStarted(10000)) return std::nullopt;
        if (!waitFor("ready hotkey=grabbed tray=\\S+")) return std::nullopt;
        return readyAt;
    }
    bool waitFor(const QString& pattern, std::chrono::milliseconds timeout = 20s) {
        const QRegularExpression expression("^trace \\d+ " + pattern + "$", QRegularExpression::MultilineOption);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeout.count()) {
            process.waitForReadyRead(5);
            trace += QString::fromUtf8(process.readAllStandardError());
            if (expression.match(trace, seen).hasMatch()) {
                readyAt = double(timer.nsecsElapsed()) / 1e6;
                return true;
            }
            if (process.state() == QProcess::NotRunning) return false;
        }
        return false;
    }
    void markSeen() { seen = trace.size(); }
    std::optional<long> residentKiB() const { return nuvlo::bench::statusKiB("VmRSS", pid_t(process.processId())); }

    QProcessEnvironment environment;
    QProcess process;
    QString trace;
    qsizetype seen = 0;
    QElapsedTimer timer;
    double readyAt = 0;
};

void settle(std::chrono::milliseconds duration) { support::spin(duration); }

// flameshot's daemon, timed from its start to its name on the session bus.
class Flameshot {
public:
    static constexpr auto kBusName = "org.flameshot.Flameshot";

    explicit Flameshot(const FreshHome& home) { process.setProcessEnvironment(home.environment()); }
    ~Flameshot() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(10000)) process.kill();
            process.waitForFinished(5000);
        }
        // The next start must not find this one's name still held.
        support::waitUntil([] { return !onBus(); }, 10s);
    }

    std::optional<double> start() {
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral("flameshot"), {});
        if (!process.waitForStarted(10000)) return std::nullopt;
        while (timer.elapsed() < 20000) {
            if (onBus()) return double(timer.nsecsElapsed()) / 1e6;
            if (process.state() == QProcess::NotRunning) return std::nullopt;
            process.waitForFinished(2);
        }
        return std::nullopt;
    }
    std::optional<long> residentKiB() const { return nuvlo::bench::statusKiB("VmRSS", pid_t(process.processId())); }

    QProcess process;

private:
    static bool onBus() { return QDBusConnection::sessionBus().interface()->isServiceRegistered(kBusName); }
};

struct Figures {
    double medianStartMs = 0;
    long idleKiB = 0;
};

std::optional<Figures> measureFlameshot(int starts) {
    std::vector<double> startTimes;
    for (int i = 0; i < starts; ++i) {
        FreshHome home;
        Flameshot daemon(home);
        const auto ready = daemon.start();
        if (!ready) {
            std::fprintf(stderr, "flameshot's daemon did not take its name on the session bus:\n%s\n",
                         daemon.process.readAllStandardError().constData());
            return std::nullopt;
        }
        startTimes.push_back(*ready);
    }
    FreshHome home;
    Flameshot daemon(home);
    if (!daemon.start()) return std::nullopt;
    settle(2s);
    std::sort(startTimes.begin(), startTimes.end());
    return Figures{startTimes[startTimes.size() / 2], daemon.residentKiB().value_or(0)};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!support::keepSignIn()) {
        std::fprintf(stderr, "the sign-in was not kept in the keyring\n");
        return 1;
    }

    // Start-up: each start in a fresh home, so no run profits from the last one's settings.
    std::vector<double> startTimes;
    for (int i = 0; i < starts; ++i) {
        FreshHome home;
        Program program(home.dir);
        const auto ready = program.start();
        if (!ready) {
            std::fprintf(stderr, "the program did not become ready:\n%s\n", qPrintable(program.trace));
            return 1;
        }
        startTimes.push_back(*ready);
    }
    std::sort(startTimes.begin(), startTimes.end());
    const double medianStart = startTimes[startTimes.size() / 2];

    // Memory: idle once the workspace is loaded, then after ten captures.
    FreshHome home;
    Program program(home.dir);
    if (!program.start() || !program.waitFor("menu Capture  \\(.*")) {
        std::fprintf(stderr, "the program did not load the workspace:\n%s\n", qPrintable(program.trace));
        return 1;
    }
    settle(2s);
    const long idleKiB = program.residentKiB().value_or(0);
    for (int capture = 0; capture < 10; ++capture) {
        program.markSeen();
        if (runToEnd(kProgram, {"--capture"}, program.environment) != 0 || !program.waitFor("notification DidBeginCaptureProcess")) {
            std::fprintf(stderr, "capture %d did not open:\n%s\n", capture + 1, qPrintable(program.trace));
            return 1;
        }
        program.markSeen();
        runToEnd("xdotool", {"key", "Escape"}, program.environment);
        if (!program.waitFor("capture-ended")) {
            std::fprintf(stderr, "capture %d did not close:\n%s\n", capture + 1, qPrintable(program.trace));
            return 1;
        }
    }
    settle(2s);
    const long afterKiB = program.residentKiB().value_or(0);

    std::printf("nuvlo-capture on %s\n", qgetenv("DISPLAY").constData());
    std::printf("  start to tray icon and hotkey, median of %d: %7.1f ms  (target < 500 ms)\n", starts, medianStart);
    std::printf("  resident memory idle after start:  %7.1f MiB (target < 60 MiB)\n", nuvlo::bench::mebibytes(idleKiB));
    std::printf("  resident memory after 10 captures: %7.1f MiB\n", nuvlo::bench::mebibytes(afterKiB));
    std::printf("  growth over ten captures:          %7.1f MiB (target < 5 MiB)\n", nuvlo::bench::mebibytes(afterKiB - idleKiB));

    // flameshot's daemon after ours, on the same display and bus, ours stopped.
    program.process.terminate();
    program.process.waitForFinished(10000);
    if (QStandardPaths::findExecutable(QStringLiteral("flameshot")).isEmpty()) {
        std::fprintf(stderr, "flameshot is not installed (program-start-benchmark.sh installs it)\n");
        return 1;
    }
    const auto flameshot = measureFlameshot(starts);
    if (!flameshot) return 1;
    std::printf("flameshot daemon, started the same way\n");
    std::printf("  start to its name on the session bus, median of %d: %7.1f ms\n", starts, flameshot->medianStartMs);
    std::printf("  resident memory idle after start:  %7.1f MiB\n", nuvlo::bench::mebibytes(flameshot->idleKiB));
    std::printf("start time, nuvlo-capture / flameshot: %.2f\n", medianStart / flameshot->medianStartMs);
    std::printf("idle memory, nuvlo-capture / flameshot: %.2f\n", double(idleKiB) / double(flameshot->idleKiB));
    return 0;
}
