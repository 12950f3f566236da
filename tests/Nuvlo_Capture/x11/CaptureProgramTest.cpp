// The real program, started as users start it, against the local service on the test X display
// and the private session bus: signed out and signed in (the sign-in kept in the keyring by an
// earlier run). What it shows is read from its trace on standard error (NUVLO_CAPTURE_TRACE=1);
// keys are pressed with xdotool; later starts of the program hand it captures and files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/service/StoreServiceSupport.h"
#include "Platform/Runtime/UserDefaults.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
namespace support = nuvlo::testing;

const QString kProgram = QStringLiteral(NUVLO_BUILD_DIR "/src/Nuvlo_Capture/nuvlo-capture");

// Runs a helper program to its end; its exit status, or -1 when it could not run.
int run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
        QString* output = nullptr) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) return -1;
    if (output) *output = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The program under test with a home of its own (settings, caches, the single-instance folder).
class RunningProgram {
public:
    RunningProgram() {
        environment = QProcessEnvironment::systemEnvironment();
        for (const char* folder : {"config", "data", "cache", "runtime"}) QDir(home.path()).mkdir(folder);
        QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
        environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        environment.insert("NUVLO_CAPTURE_TRACE", "1");
        environment.insert("QT_QPA_PLATFORM", "xcb");
        process.setProcessEnvironment(environment);
        QObject::connect(&process, &QProcess::readyReadStandardError, [this] { trace += QString::fromUtf8(process.readAllStandardError()); });
    }

    ~RunningProgram() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    void start() {
        process.start(kProgram, {});
        ASSERT_TRUE(process.waitForStarted(10000)) << process.errorString().toStdString();
    }

    // Waits for a trace line matching `pattern` that comes after the `after`th character.
    bool waitForTrace(const QString& pattern, std::chrono::milliseconds timeout = 20s) {
        const QRegularExpression expression(QStringLiteral("^trace \\d+ ") + pattern + "$", QRegularExpression::MultilineOption);
        return support::waitUntil(
            [&] {
                process.waitForReadyRead(20);
                return expression.match(trace, seen).hasMatch();
            },
            timeout);
    }
    // Later waits look only at what comes after now.
    void markSeen() { seen = trace.size(); }

    // A later start of the program with these arguments; its exit status.
    int startAgain(const QStringList& arguments) { return run(kProgram, arguments, environment); }

    // Ends the program as a desktop session does; its exit status.
    int terminate() {
        process.terminate();
        if (!process.waitForFinished(15000)) return -1;
        trace += QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir home;
    QProcessEnvironment environment;
    QProcess process;
    QString trace;
    qsizetype seen = 0;
};

class CaptureProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the program needs the test X display";
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "the kept sign-in needs the session bus and its keyring";
        ASSERT_NE(std::getenv("NUVLO_EXTRA_CA_FILE"), nullptr) << "the program must trust the local service";
        support::resetService();
    }

    // Leaves Alice's sign-in in the keyring, as an earlier run of the program would, or clears it.
    static void keepSignIn(bool signedIn) {
        QTemporaryDir settings;
        nuvlo::platform::UserDefaults defaults(settings.path().toStdString());
        const auto services = support::localServices();
        nuvlo::store::NuvloStore store(support::localRepository(services), services, nuvlo::store::NuvloStore::Settings{&defaults});
        support::runTask(store.loginViaPassword(support::kAliceEmail, support::kAlicePassword));
        support::runTask(store.loadUserInfo());
        if (!signedIn) store.logout(false);
        ASSERT_TRUE(support::waitUntil([&] { return !store.hasRunningTasks(); }));
    }

    static bool overlayOnScreen() {
        QString found;
        run("xdotool", {"search", "--onlyvisible", "--name", "^Capture Overlay$"}, QProcessEnvironment::systemEnvironment(), &found);
        return !found.trimmed().isEmpty();
    }
};

TEST(CaptureProgramEntry, VersionIsPrintedWithoutADisplay) {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    QString output;
    EXPECT_EQ(run(kProgram, {"--version"}, environment, &output), 0);
    EXPECT_TRUE(QRegularExpression("^\\S.* \\d+\\.\\d+\\.\\d+\\n$").match(output).hasMatch()) << output.toStdString();
    EXPECT_EQ(run(kProgram, {"--no-such-option"}), 2) << "an unknown option is refused before anything starts";
}

TEST_F(CaptureProgram, SignedOutItOffersTheSignInAndIgnoresCaptures) {
    keepSignIn(false);
    RunningProgram program;
    program.start();
    ASSERT_TRUE(program.waitForTrace("ready hotkey=grabbed tray=\\S+")) << program.trace.toStdString();
    ASSERT_TRUE(program.waitForTrace("menu Login \\| Quit \\(Ctrl\\+Q\\)")) << program.trace.toStdString();
    ASSERT_TRUE(program.waitForTrace("window onboarding")) << program.trace.toStdString();

    program.markSeen();
    EXPECT_EQ(program.startAgain({"--capture"}), 0);
    EXPECT_EQ(run("xdotool", {"key", "super+shift+a"}), 0);
    EXPECT_TRUE(program.waitForTrace("hotkey")) << program.trace.toStdString();
    EXPECT_FALSE(program.waitForTrace("notification DidBeginCaptureProcess", 1500ms)) << "no capture without a signed-in user";
    EXPECT_FALSE(overlayOnScreen());

    EXPECT_EQ(program.terminate(), 0) << program.trace.toStdString();
    EXPECT_TRUE(program.trace.contains(QRegularExpression("^trace \\d+ quit$", QRegularExpression::MultilineOption)));
}

TEST_F(CaptureProgram, SignedInTheHotkeyAndLaterStartsCaptureAndSendFiles) {
    keepSignIn(true);
    RunningProgram program;
    program.start();
    ASSERT_TRUE(program.waitForTrace("ready hotkey=grabbed tray=\\S+")) << program.trace.toStdString();
    // Loaded: the capture item is enabled and shows the hotkey.
    ASSERT_TRUE(program.waitForTrace("menu Capture  \\(Meta\\+Shift\\+A\\) \\| Capture queue \\| Settings \\(Ctrl\\+,\\) \\| Quit \\(Ctrl\\+Q\\)"))
        << program.trace.toStdString();
    EXPECT_FALSE(program.trace.contains("window onboarding"));

    // The hotkey opens the overlays; Escape closes them.
    program.markSeen();
    ASSERT_EQ(run("xdotool", {"key", "super+shift+a"}), 0);
    ASSERT_TRUE(program.waitForTrace("notification DidBeginCaptureProcess")) << program.trace.toStdString();
    EXPECT_TRUE(support::waitUntil(overlayOnScreen, 5s));
    program.markSeen();
    ASSERT_EQ(run("xdotool", {"key", "Escape"}), 0);
    ASSERT_TRUE(program.waitForTrace("capture-ended")) << program.trace.toStdString();

    // A later start asks for a capture.
    program.markSeen();
    EXPECT_EQ(program.startAgain({"--capture"}), 0);
    ASSERT_TRUE(program.waitForTrace("notification DidBeginCaptureProcess")) << program.trace.toStdString();
    program.markSeen();
    ASSERT_EQ(run("xdotool", {"key", "Escape"}), 0);
    ASSERT_TRUE(program.waitForTrace("capture-ended")) << program.trace.toStdString();

    // Files: one over 10 MiB is refused with the alert; a picture goes to the chosen destination.
    QTemporaryDir files;
    QFile large(files.filePath("large.png"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.resize(11 * 1024 * 1024));
    large.close();
    program.markSeen();
    EXPECT_EQ(program.startAgain({"--upload", large.fileName()}), 0);
    EXPECT_TRUE(program.waitForTrace("SizeExceedLimitAlert")) << program.trace.toStdString();
    EXPECT_FALSE(program.trace.mid(program.seen).contains(" post "));

    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(files.filePath("picture.png")));
    program.markSeen();
    EXPECT_EQ(program.startAgain({"--upload", files.filePath("picture.png")}), 0);
    EXPECT_TRUE(program.waitForTrace("window aiSession|post 1")) << program.trace.toStdString();
    EXPECT_TRUE(program.waitForTrace("post 1")) << program.trace.toStdString();

    EXPECT_EQ(program.terminate(), 0) << program.trace.toStdString();
}

}  // namespace
