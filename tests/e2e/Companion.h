#pragma once

// Helper programs of the desktop that run beside an end-to-end test: the window manager, the
// panel, another program's window; and one-shot helpers run to their end (xprop, xwininfo).

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace nuvlo::e2e {

// Runs a helper to its end; its standard output, or nothing when it failed.
inline std::optional<QString> run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A helper program that runs beside the test (the tray, the window manager) and ends with it.
class Companion {
public:
    explicit Companion(const QString& program, const QStringList& arguments = {}, const QString& display = {}) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!display.isEmpty()) {
            auto environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DISPLAY"), display);
            process_.setProcessEnvironment(environment);
        }
        process_.start(program, arguments);
    }
    ~Companion() {
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(3000);
    }
    Companion(const Companion&) = delete;
    Companion& operator=(const Companion&) = delete;
    bool isRunning() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
};

}  // namespace nuvlo::e2e
