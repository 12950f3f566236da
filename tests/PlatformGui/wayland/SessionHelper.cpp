#include "SessionHelper.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <stdexcept>
#include <string>

namespace nuvlo::testing {

namespace {

struct HelperRun {
    int exitCode = 0;
    QByteArray output;
    QByteArray errors;
};

HelperRun run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) throw std::runtime_error(program.toStdString() + " did not start");
    // The helpers wait for the compositor's next frame, which on a loaded machine (load 40 on 8
    // processors, the compositor drawing in software) took grim over 6 s, and now and then over
    // 10 s, with the test passing otherwise.
    constexpr int kLimitMs = 30000;
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kLimitMs)) {
        process.kill();
        process.waitForFinished(1000);
        throw std::runtime_error(program.toStdString() + " did not finish within " + std::to_string(kLimitMs / 1000) + " s");
    }
    if (process.exitStatus() != QProcess::NormalExit) throw std::runtime_error(program.toStdString() + " crashed");
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

}  // namespace

QByteArray runHelper(const QString& program, const QStringList& arguments) {
    HelperRun result = run(program, arguments);
    if (result.exitCode != 0) throw std::runtime_error(program.toStdString() + " failed: " + result.errors.toStdString());
    return result.output;
}

QByteArray pastedPNG() {
    const QStringList arguments{QStringLiteral("--no-newline"), QStringLiteral("--type"), QStringLiteral("image/png")};
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        HelperRun result = run(QStringLiteral("wl-paste"), arguments);
        // A paste in the first moments after the selection changed hands can come back empty
        // though the new owner offers the type and holds the bytes (seen on sway 1.7 with Qt 6.4,
        // about one run in four on a busy machine; a paste 200 ms later always had them). A user
        // pastes later than that, so an empty answer counts as "not there yet".
        if (result.exitCode == 0 && !result.output.isEmpty()) return result.output;
        // No selection yet: wl-clipboard 2.1 (Debian 12) says "No selection", 2.2 (Debian 13)
        // "Nothing is copied".
        const bool noSelectionYet =
            result.exitCode == 0 || result.errors.contains("No selection") || result.errors.contains("Nothing is copied");
        if (!noSelectionYet || waited.elapsed() > 3000) {
            throw std::runtime_error(result.exitCode == 0 ? std::string("wl-paste found the type offered but no bytes for 3 s")
                                                          : "wl-paste failed: " + result.errors.toStdString());
        }
        QTest::qWait(50);
    }
}

}  // namespace nuvlo::testing
