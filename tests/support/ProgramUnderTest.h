#pragma once

// The real nuvlo-capture as a user runs it, watched from outside: settings, data and caches of
// its own that outlive restarts of the program, and its trace on standard error
// (NUVLO_CAPTURE_TRACE=1), read whenever the test's event loop turns.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <optional>
#include <string>

namespace nuvlo::testing {

// How the desktop around the program differs from one test to another.
struct ProgramDesktop {
    // QT_QPA_PLATFORM: "xcb" on the test X display, "wayland" in the test's sway session.
    QString platform = QStringLiteral("xcb");
    // A runtime folder of the program's own, so the single-instance folder in it is the
    // program's alone. Off in a Wayland session: the compositor's socket is in the session's
    // runtime folder, and so is the single-instance folder a command the desktop runs must find.
    bool ownRuntimeFolder = true;
    // The desktop's opener (xdg-open, which Qt asks for links) replaced by one that only writes
    // down what it was asked to open, so the test can play the browser.
    bool standInOpener = false;
    // The stand-in opener, after writing the request down, fails as xdg-open does when no
    // browser can be started.
    bool openerFails = false;
};

class ProgramUnderTest {
public:
    explicit ProgramUnderTest(ProgramDesktop desktop = {});
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    // The program's file, for commands that start it as the desktop does.
    static QString executable();
    // The environment the program runs in (its folders, and the stand-in opener on the PATH), for
    // what the desktop starts beside it: a browser that hands links back through the opener.
    const QProcessEnvironment& environment() const { return environment_; }
    // Sets one variable of that environment for the next start (another display, a scale).
    void setEnvironmentValue(const QString& name, const QString& value) { environment_.insert(name, value); }
    // The program's XDG configuration folder (its settings are in a folder of their own below).
    QString configFolder() const { return home_.filePath(QStringLiteral("config")); }
    // The program's XDG state folder.
    QString stateFolder() const { return home_.filePath(QStringLiteral("state")); }

    // Starts the program (again, after stop()); false when it could not start (errorString()).
    bool start();
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    qint64 pid() const { return process_.processId(); }
    QString errorString() const { return process_.errorString(); }

    // Waits for a trace line "trace <ms> <pattern>" after the mark; the whole line matches.
    bool waitForTrace(const QString& pattern, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Whether such a line came after the mark, without waiting.
    bool traced(const QString& pattern) const;
    // How many such lines came after the mark.
    int countTrace(const QString& pattern) const;
    // Later waits look only at what comes after now.
    void markSeen() { seen_ = trace_.size(); }
    const QString& trace() const { return trace_; }
    QString traceSinceMark() const { return trace_.mid(seen_); }
    std::string traceText() const { return trace_.toStdString(); }

    // A later start of the program with these arguments (a capture, a sign-in callback), as the
    // desktop runs it; its exit status, or -1.
    int startAgain(const QStringList& arguments);
    // Ends the program as a desktop session does; its exit status, or -1.
    int stop();
    // Ends the program at once, as a crash or a power cut would (SIGKILL): nothing of it runs
    // after; 0 when it ended so.
    int kill();

    // With the stand-in opener: what the program asked the desktop to open, oldest first.
    QStringList opened() const;
    // Waits until it asked for more than `count` things; the newest, or nothing.
    std::optional<QString> waitForOpened(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // The program's resident memory in KiB (from /proc), or -1.
    long residentKiB() const;

private:
    QTemporaryDir home_;
    QProcessEnvironment environment_;
    QProcess process_;
    QString trace_;
    qsizetype seen_ = 0;
};

}  // namespace nuvlo::testing
