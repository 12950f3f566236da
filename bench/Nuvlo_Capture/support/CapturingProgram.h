#pragma once

// The real nuvlo-capture, signed in against the local service, taking full captures as a user
// does: the hotkey, a drag over the whole main monitor, Enter; each capture is recognised,
// uploaded and posted by the agent, and ends in the success notification, which a notification
// server of the benchmark's own receives on the session bus. Behind the overlay, a window of the
// benchmark fills the main monitor with text (a document of prose lines, as a user captures).
// Used by the whole-program capture benchmarks through capture-road-benchmark.sh, which starts
// the service, an Xvfb and a private session bus with a keyring.

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <map>
#include <optional>
#include <string>

#include "PlatformGui/dbus/TestNotificationServer.h"
#include "support/KeptSignIn.h"
#include "support/LocalService.h"
#include "support/RunTask.h"
#include "ProcessMemory.h"
#include "SyntheticScreens.h"
#include "TextScreenWindow.h"

namespace nuvlo::bench {

// The CPU time the process has used, all threads, in milliseconds (utime + stime of
// /proc/<pid>/stat).
inline std::optional<double> processCpuMs(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return std::nullopt;
    // The fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long user = 0, system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) user = std::stoll(field);
        if (index == 15) {
            system = std::stoll(field);
            return double(user + system) * 1000.0 / double(sysconf(_SC_CLK_TCK));
        }
    }
    return std::nullopt;
}

// One capture's figures: Enter to the success notification as the benchmark saw it, the
// program's CPU time (all threads) over the same stretch, and the parts the program's trace
// gave (milliseconds by part name).
struct CaptureFigures {
    // From sending the hotkey to the trace of the overlay's opening (the key tool's own start is
    // in it, alike in every capture).
    double hotkeyToOverlayMs = 0;
    double enterToNotificationMs = 0;
    double programCpuMs = 0;
    std::map<std::string, double> partsMs;
};

class CapturingProgram {
public:
    static QString executable() { return QStringLiteral(NUVLO_BINARY_DIR "/src/Nuvlo_Capture/nuvlo-capture"); }

    CapturingProgram() : notifications_(QStringList{QStringLiteral("actions"), QStringLiteral("body")}) {
        for (const char* folder : {"config", "data", "cache", "runtime"}) QDir(home_.path()).mkdir(folder);
        QFile::setPermissions(home_.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", home_.filePath("config"));
        environment.insert("XDG_DATA_HOME", home_.filePath("data"));
        environment.insert("XDG_CACHE_HOME", home_.filePath("cache"));
        environment.insert("XDG_RUNTIME_DIR", home_.filePath("runtime"));
        environment.insert("NUVLO_CAPTURE_TRACE", "1");
        environment.insert("QT_QPA_PLATFORM", "xcb");
        // Measuring aid: the program's allocations recorded by heaptrack's preload into the raw
        // file named (heaptrack_interpret reads it).
        if (const QByteArray output = qgetenv("NUVLO_BENCH_HEAPTRACK"); !output.isEmpty()) {
            environment.insert("LD_PRELOAD", "/usr/lib/heaptrack/libheaptrack_preload.so");
            environment.insert("DUMP_HEAPTRACK_OUTPUT", QString::fromLocal8Bit(output));
        }
        process_.setProcessEnvironment(environment);
    }
    ~CapturingProgram() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) process_.kill();
        process_.waitForFinished(5000);
    }

    // Empty when all is well; what went wrong otherwise.
    std::string start() {
        if (!notifications_.isRegistered()) return "another notification server owns the name on the session bus";
        if (!testing::keepSignIn()) return "the sign-in was not kept in the keyring";
        process_.start(executable(), {});
        if (!process_.waitForStarted(10000)) return "the program did not start";
        if (!waitForTrace("menu Capture  \\(.*", std::chrono::seconds(30))) return "the program did not load the workspace:\n" + trace();
        return {};
    }

    qint64 pid() const { return process_.processId(); }
    static bool recordsAllocations() { return !qgetenv("NUVLO_BENCH_HEAPTRACK").isEmpty(); }
    // Ends the program at once, without its exit freeing anything: a recording of its allocations
    // then holds as "leaked" exactly what was live at this moment.
    void kill() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    std::optional<MemoryFigures> memory() const { return readProcessMemory(static_cast<pid_t>(pid())); }
    std::map<std::string, MemoryFigures> memoryByKind() const { return readMemoryByKind(static_cast<pid_t>(pid())); }
    std::string trace() const { return trace_.toStdString(); }

    // One full capture of the main monitor; nothing when it did not end in the success
    // notification (`failure` says why).
    std::optional<CaptureFigures> capture(TextScreenWindow& text, std::string& failure) {
        // The program's windows opened by the last capture go below the text again.
        text.bringToFront();
        testing::spin(std::chrono::milliseconds(300));
        markSeen();
        QElapsedTimer hotkey;
        hotkey.start();
        xdotool({"key", "super+shift+a"});
        if (!waitForTrace("notification DidBeginCaptureProcess")) {
            failure = "the hotkey opened no overlay";
            return std::nullopt;
        }
        const double overlayOpened = double(hotkey.nsecsElapsed()) / 1e6;
        testing::spin(std::chrono::milliseconds(150));
        const QSize size = text.pictureSize();
        xdotool({"mousemove", "0", "0", "mousedown", "1", "mousemove", "--sync", QString::number(size.width() / 2),
                 QString::number(size.height() / 2), "mousemove", QString::number(size.width() - 1), QString::number(size.height() - 1),
                 "mouseup", "1"});
        testing::spin(std::chrono::milliseconds(150));
        const std::size_t before = notifications_.notifications().size();
        markSeen();
        const double cpuBefore = processCpuMs(pid()).value_or(0);
        QElapsedTimer enter;
        enter.start();
        xdotool({"key", "Return"});
        double arrived = -1;
        testing::waitUntil(
            [&] {
                if (notifications_.notifications().size() > before) {
                    if (arrived < 0) arrived = double(enter.nsecsElapsed()) / 1e6;
                    return true;
                }
                return false;
            },
            std::chrono::seconds(60));
        if (arrived < 0) {
            failure = "no notification within a minute";
            return std::nullopt;
        }
        const auto& notification = notifications_.notifications().back();
        if (!(notification.summary + " " + notification.body).contains(QStringLiteral("Captured successfully!"))) {
            failure = "the capture failed: " + (notification.summary + " / " + notification.body).toStdString();
            return std::nullopt;
        }
        CaptureFigures figures;
        figures.hotkeyToOverlayMs = overlayOpened;
        figures.enterToNotificationMs = arrived;
        figures.programCpuMs = processCpuMs(pid()).value_or(0) - cpuBefore;
        // The parts are written just before the notification is sent; a turn or two for the pipe.
        testing::waitUntil([&] { return readTrace(), parts().contains("total"); }, std::chrono::seconds(5));
        figures.partsMs = parts();
        return figures;
    }

private:
    void markSeen() {
        readTrace();
        seen_ = trace_.size();
    }
    void readTrace() { trace_ += QString::fromUtf8(process_.readAllStandardError()); }

    bool waitForTrace(const QString& pattern, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const QRegularExpression expression("^trace \\d+ " + pattern + "$", QRegularExpression::MultilineOption);
        return testing::waitUntil(
            [&] {
                readTrace();
                return expression.match(trace_, seen_).hasMatch();
            },
            timeout);
    }

    // "capture-part <name> <ms>" lines after the mark.
    std::map<std::string, double> parts() const {
        static const QRegularExpression line("^trace \\d+ capture-part (\\S+) ([0-9.]+)$", QRegularExpression::MultilineOption);
        std::map<std::string, double> found;
        for (auto match = line.globalMatch(trace_, seen_); match.hasNext();) {
            const auto part = match.next();
            found[part.captured(1).toStdString()] = part.captured(2).toDouble();
        }
        return found;
    }

    static void xdotool(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), arguments);
        tool.waitForFinished(10000);
    }

    platformgui::testing::TestNotificationServer notifications_;
    QTemporaryDir home_;
    QProcess process_;
    QString trace_;
    qsizetype seen_ = 0;
};

}  // namespace nuvlo::bench
