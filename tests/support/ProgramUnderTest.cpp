#include "support/ProgramUnderTest.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "support/RunTask.h"

namespace nuvlo::testing {

namespace {

QRegularExpression traceLine(const QString& pattern) {
    return QRegularExpression(QStringLiteral("^trace \\d+ ") + pattern + "$", QRegularExpression::MultilineOption);
}

}  // namespace

ProgramUnderTest::ProgramUnderTest(ProgramDesktop desktop) {
    environment_ = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"config", "data", "cache", "state"}) {
        QDir(home_.path()).mkdir(folder);
        environment_.insert(QStringLiteral("XDG_%1_HOME").arg(QString::fromLatin1(folder).toUpper()), home_.filePath(folder));
    }
    if (desktop.ownRuntimeFolder) {
        QDir(home_.path()).mkdir("runtime");
        QFile::setPermissions(home_.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment_.insert("XDG_RUNTIME_DIR", home_.filePath("runtime"));
    }
    if (desktop.standInOpener) {
        // Each request on a line of its own.
        QDir(home_.path()).mkdir("bin");
        QFile opener(home_.filePath("bin/xdg-open"));
        if (opener.open(QIODevice::WriteOnly)) {
            opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/../opened\"\n");
            if (desktop.openerFails) opener.write("exit 3\n");
            opener.close();
            opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        environment_.insert("PATH", home_.filePath("bin") + ":" + environment_.value("PATH"));
        // A desktop the opener's own logic would not recognise: Qt asks xdg-open.
        environment_.remove("XDG_CURRENT_DESKTOP");
        environment_.remove("DESKTOP_SESSION");
    }
    environment_.insert("NUVLO_CAPTURE_TRACE", "1");
    environment_.insert("QT_QPA_PLATFORM", desktop.platform);
    // Measuring aid: the program's allocations recorded by heaptrack ("$$" in the path: its ID).
    if (const QByteArray output = qgetenv("NUVLO_E2E_HEAPTRACK"); !output.isEmpty()) {
        environment_.insert("LD_PRELOAD", "/usr/lib/heaptrack/libheaptrack_preload.so");
        environment_.insert("DUMP_HEAPTRACK_OUTPUT", QString::fromLocal8Bit(output));
    }
    process_.setProcessEnvironment(environment_);
    QObject::connect(&process_, &QProcess::readyReadStandardError, [this] { trace_ += QString::fromUtf8(process_.readAllStandardError()); });
}

ProgramUnderTest::~ProgramUnderTest() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

// Built afresh on each call: suites read it while their own constants are initialised.
QString ProgramUnderTest::executable() { return QStringLiteral(NUVLO_BUILD_DIR "/src/Nuvlo_Capture/nuvlo-capture"); }

int ProgramUnderTest::kill() {
    process_.kill();
    process_.waitForFinished(10000);
    return process_.exitStatus() == QProcess::CrashExit ? 0 : -1;
}

bool ProgramUnderTest::start() {
    // What setEnvironmentValue() changed since (another display, a scale) counts from this start.
    process_.setProcessEnvironment(environment_);
    process_.start(executable(), {});
    return process_.waitForStarted(10000);
}

bool ProgramUnderTest::waitForTrace(const QString& pattern, std::chrono::milliseconds timeout) {
    const QRegularExpression expression = traceLine(pattern);
    return waitUntil([&] { return expression.match(trace_, seen_).hasMatch(); }, timeout);
}

bool ProgramUnderTest::traced(const QString& pattern) const { return traceLine(pattern).match(trace_, seen_).hasMatch(); }

int ProgramUnderTest::countTrace(const QString& pattern) const {
    int count = 0;
    for (auto it = traceLine(pattern).globalMatch(trace_, seen_); it.hasNext(); it.next()) ++count;
    return count;
}

int ProgramUnderTest::startAgain(const QStringList& arguments) {
    QProcess later;
    later.setProcessEnvironment(environment_);
    later.start(executable(), arguments);
    // The event loop turns meanwhile, so the running program's trace keeps being read.
    if (!waitUntil([&] { return later.state() == QProcess::NotRunning; }, std::chrono::seconds(20))) {
        later.kill();
        later.waitForFinished(5000);
        return -1;
    }
    return later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -1;
}

int ProgramUnderTest::stop() {
    process_.terminate();
    if (!waitUntil([&] { return process_.state() == QProcess::NotRunning; }, std::chrono::seconds(15))) return -1;
    trace_ += QString::fromUtf8(process_.readAllStandardError());
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QStringList ProgramUnderTest::opened() const {
    QFile file(home_.filePath("opened"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::optional<QString> ProgramUnderTest::waitForOpened(qsizetype count, std::chrono::milliseconds timeout) {
    if (!waitUntil([&] { return opened().size() > count; }, timeout)) return std::nullopt;
    return opened().back();
}

long ProgramUnderTest::residentKiB() const {
    // Measuring aid: a copy of the memory map at each reading, when a folder is given for them.
    if (const QByteArray folder = qgetenv("NUVLO_E2E_SMAPS_DIR"); !folder.isEmpty()) {
        static int reading = 0;
        QFile map(QStringLiteral("/proc/%1/smaps").arg(process_.processId()));
        QFile copy(QString::fromLocal8Bit(folder) + QStringLiteral("/smaps-%1").arg(++reading));
        if (map.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly)) copy.write(map.readAll());
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(process_.processId()));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const auto match = QRegularExpression(QStringLiteral("^VmRSS:\\s+(\\d+) kB$"), QRegularExpression::MultilineOption)
                           .match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLong() : -1;
}

}  // namespace nuvlo::testing
