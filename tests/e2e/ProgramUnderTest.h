#pragma once

// The real nuvlo-capture as a user runs it, watched from outside: a home of its own (settings,
// caches, the single-instance folder) that outlives restarts of the program, its trace on
// standard error (NUVLO_CAPTURE_TRACE=1), and the desktop's opener replaced by one that only
// writes down what it was asked to open, so the test can play the browser.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <optional>

namespace nuvlo::e2e {

class ProgramUnderTest {
public:
    ProgramUnderTest();
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    // Starts the program (again, after stop()); false when it could not start.
    bool start();
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    qint64 pid() const { return process_.processId(); }

    // Waits for a trace line "trace <ms> <pattern>" after the mark; the whole line matches.
    bool waitForTrace(const QString& pattern, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Whether such a line came after the mark, without waiting.
    bool traced(const QString& pattern) const;
    // How many such lines came after the mark.
    int countTrace(const QString& pattern) const;
    // Later waits look only at what comes after now.
    void markSeen() { seen_ = trace_.size(); }
    const QString& trace() const { return trace_; }
    std::string traceText() const { return trace_.toStdString(); }

    // A later start of the program with these arguments (a capture, a sign-in callback), as the
    // desktop runs it; its exit status, or -1.
    int startAgain(const QStringList& arguments);
    // Ends the program as a desktop session does; its exit status, or -1.
    int stop();

    // What the program asked the desktop to open, oldest first.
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

}  // namespace nuvlo::e2e
