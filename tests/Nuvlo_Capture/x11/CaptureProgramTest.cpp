// The real program, started as users start it, against the local service on the test X display
// and the private session bus: signed out and signed in (the sign-in kept in the keyring by an
// earlier run). What it shows is read from its trace on standard error (NUVLO_CAPTURE_TRACE=1);
// keys are pressed with xdotool; later starts of the program hand it captures and files.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "support/KeptSignIn.h"
#include "support/LocalService.h"
#include "support/ProgramUnderTest.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
namespace support = nuvlo::testing;

const QString kProgram = support::ProgramUnderTest::executable();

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

class CaptureProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the program needs the test X display";
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "the kept sign-in needs the session bus and its keyring";
        ASSERT_NE(std::getenv("NUVLO_EXTRA_CA_FILE"), nullptr) << "the program must trust the local service";
        support::resetService();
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
    // --help names every option, the log level among them, without a display either.
    EXPECT_EQ(run(kProgram, {"--help"}, environment, &output), 0);
    for (const char* option : {"Usage: nuvlo-capture", "--capture", "--upload", "--log-level <level>", "--version"}) {
        EXPECT_TRUE(output.contains(QString::fromLatin1(option))) << option << " not in\n" << output.toStdString();
    }
    EXPECT_EQ(run(kProgram, {"--log-level"}, environment), 2) << "a log level without its value is refused";
}

// Every help option the help lists answers, with or without a display, and without choosing a
// display system of its own (QT_QPA_PLATFORM unset, as a user's terminal has it).
TEST(CaptureProgramEntry, EveryHelpOptionAnswersWithAndWithoutADisplay) {
    auto withoutDisplay = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) withoutDisplay.remove(name);
    auto withDisplay = QProcessEnvironment::systemEnvironment();
    withDisplay.remove("QT_QPA_PLATFORM");
    for (const auto& [where, environment] : {std::pair{"without a display", withoutDisplay}, std::pair{"with a display", withDisplay}}) {
        for (const char* option : {"-h", "--help", "--help-all"}) {
            QString output;
            EXPECT_EQ(run(kProgram, {option}, environment, &output), 0) << option << " " << where;
            EXPECT_TRUE(output.startsWith("Usage: nuvlo-capture")) << option << " " << where << ":\n" << output.toStdString();
            EXPECT_TRUE(output.contains("--help-all")) << option << " " << where;
            // Qt's own wording would promise command-line options the program does not take.
            EXPECT_FALSE(output.contains("Qt specific options")) << option << " " << where << ":\n" << output.toStdString();
        }
        QString all;
        run(kProgram, {"--help-all"}, environment, &all);
        EXPECT_TRUE(all.contains("QT_QPA_PLATFORM")) << "--help-all says nothing more than --help " << where;
    }
}

TEST_F(CaptureProgram, SignedOutItOffersTheSignInAndIgnoresCaptures) {
    ASSERT_TRUE(support::keepSignIn(false));
    support::ProgramUnderTest program;
    ASSERT_TRUE(program.start()) << program.errorString().toStdString();
    ASSERT_TRUE(program.waitForTrace("ready hotkey=grabbed tray=\\S+")) << program.traceText();
    ASSERT_TRUE(program.waitForTrace("menu Login \\| Quit")) << program.traceText();
    ASSERT_TRUE(program.waitForTrace("window onboarding")) << program.traceText();

    program.markSeen();
    EXPECT_EQ(program.startAgain({"--capture"}), 0);
    EXPECT_EQ(run("xdotool", {"key", "super+shift+a"}), 0);
    EXPECT_TRUE(program.waitForTrace("hotkey")) << program.traceText();
    EXPECT_FALSE(program.waitForTrace("notification DidBeginCaptureProcess", 1500ms)) << "no capture without a signed-in user";
    EXPECT_FALSE(overlayOnScreen());

    EXPECT_EQ(program.stop(), 0) << program.traceText();
    EXPECT_TRUE(program.trace().contains(QRegularExpression("^trace \\d+ quit$", QRegularExpression::MultilineOption)));
}

// A new user's first start, not signed in: nothing has failed, so the terminal shows no error,
// and every line the program logs names the part of the program it comes from.
TEST_F(CaptureProgram, AFirstStartSignedOutLogsNoErrorAndEveryLineNamesItsComponent) {
    ASSERT_TRUE(support::keepSignIn(false));
    support::ProgramUnderTest program;
    ASSERT_TRUE(program.start()) << program.errorString().toStdString();
    ASSERT_TRUE(program.waitForTrace("menu Login \\| Quit")) << program.traceText();
    ASSERT_TRUE(program.waitForTrace("window onboarding")) << program.traceText();
    // What a start does in the background (update check, analytics, the kept sign-in's lookup)
    // has time to report.
    support::spin(3s);
    EXPECT_EQ(program.stop(), 0) << program.traceText();

    // "<date> <time> [<component>] <level>: <text>" (the default level shows warnings and errors).
    const QRegularExpression logLine(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[([^\]]+)\] (\w+): )"));
    for (const QString& line : program.trace().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("trace "))) continue;
        const auto match = logLine.match(line);
        ASSERT_TRUE(match.hasMatch()) << "a line without its component: " << line.toStdString();
        EXPECT_FALSE(match.captured(1).trimmed().isEmpty()) << line.toStdString();
        EXPECT_NE(match.captured(2), QStringLiteral("error")) << line.toStdString();
        EXPECT_NE(match.captured(2), QStringLiteral("critical")) << line.toStdString();
    }
}

TEST_F(CaptureProgram, SignedInTheHotkeyAndLaterStartsCaptureAndSendFiles) {
    ASSERT_TRUE(support::keepSignIn(true));
    support::ProgramUnderTest program;
    ASSERT_TRUE(program.start()) << program.errorString().toStdString();
    ASSERT_TRUE(program.waitForTrace("ready hotkey=grabbed tray=\\S+")) << program.traceText();
    // Loaded: the capture item is enabled and shows the hotkey.
    ASSERT_TRUE(program.waitForTrace("menu Capture  \\(Meta\\+Shift\\+A\\) \\| Capture queue \\| Settings \\| Quit"))
        << program.traceText();
    EXPECT_FALSE(program.trace().contains("window onboarding"));

    // The hotkey opens the overlays; Escape closes them.
    program.markSeen();
    ASSERT_EQ(run("xdotool", {"key", "super+shift+a"}), 0);
    ASSERT_TRUE(program.waitForTrace("notification DidBeginCaptureProcess")) << program.traceText();
    EXPECT_TRUE(support::waitUntil(overlayOnScreen, 5s));
    program.markSeen();
    ASSERT_EQ(run("xdotool", {"key", "Escape"}), 0);
    ASSERT_TRUE(program.waitForTrace("capture-ended")) << program.traceText();

    // "No, not now": Escape typed straight after the hotkey, before the overlays can be on
    // screen, ends the capture the hotkey began; so does the hotkey pressed again.
    for (const char* leave : {"Escape", "super+shift+a"}) {
        SCOPED_TRACE(leave);
        program.markSeen();
        if (QLatin1String(leave) == QLatin1String("Escape")) {
            ASSERT_EQ(run("xdotool", {"key", "--delay", "1", "super+shift+a", "Escape"}), 0);
        } else {
            ASSERT_EQ(run("xdotool", {"key", "super+shift+a"}), 0);
            ASSERT_TRUE(program.waitForTrace("notification DidBeginCaptureProcess")) << program.traceText();
            ASSERT_EQ(run("xdotool", {"key", leave}), 0);
        }
        ASSERT_TRUE(program.waitForTrace("capture-ended")) << program.traceText();
        EXPECT_TRUE(support::waitUntil([] { return !overlayOnScreen(); }, 5s));
    }

    // A later start asks for a capture.
    program.markSeen();
    EXPECT_EQ(program.startAgain({"--capture"}), 0);
    ASSERT_TRUE(program.waitForTrace("notification DidBeginCaptureProcess")) << program.traceText();
    program.markSeen();
    ASSERT_EQ(run("xdotool", {"key", "Escape"}), 0);
    ASSERT_TRUE(program.waitForTrace("capture-ended")) << program.traceText();

    // Files: one over 10 MiB is refused with the alert; a picture goes to the chosen destination.
    QTemporaryDir files;
    QFile large(files.filePath("large.png"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.resize(11 * 1024 * 1024));
    large.close();
    program.markSeen();
    EXPECT_EQ(program.startAgain({"--upload", large.fileName()}), 0);
    EXPECT_TRUE(program.waitForTrace("SizeExceedLimitAlert")) << program.traceText();
    EXPECT_FALSE(program.traceSinceMark().contains(" post "));

    // A file that is no image is refused by the start that names it, on its terminal: the running
    // program opens no window for it and sends nothing.
    QFile text(files.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("These are notes, not a picture.\n");
    text.close();
    program.markSeen();
    {
        QProcess later;
        later.setProcessEnvironment(program.environment());
        later.start(kProgram, {"--upload", text.fileName()});
        ASSERT_TRUE(later.waitForFinished(20000));
        EXPECT_NE(later.exitCode(), 0) << "a file that is no image was accepted";
        const QString error = QString::fromUtf8(later.readAllStandardError());
        EXPECT_TRUE(error.contains(text.fileName() + ": not an image")) << error.toStdString();
        EXPECT_TRUE(later.readAllStandardOutput().isEmpty());
    }
    support::spin(1500ms);
    EXPECT_FALSE(program.traceSinceMark().contains("window aiSession")) << program.traceText();
    EXPECT_FALSE(program.traceSinceMark().contains(" post ")) << program.traceText();

    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(files.filePath("picture.png")));
    program.markSeen();
    EXPECT_EQ(program.startAgain({"--upload", files.filePath("picture.png")}), 0);
    EXPECT_TRUE(program.waitForTrace("window aiSession|post 1")) << program.traceText();
    EXPECT_TRUE(program.waitForTrace("post 1")) << program.traceText();

    EXPECT_EQ(program.stop(), 0) << program.traceText();
}

TEST_F(CaptureProgram, AStartUpThatRanOutOfRetriesRecoversWithoutARestart) {
    ASSERT_TRUE(support::keepSignIn(true));
    // The workspace list is refused for the first load and all ten reloads of the start-up.
    support::control("fault", QJsonObject{{"role", "api"}, {"method", "GET"}, {"path", "^/f2b/v1/workspaces$"}, {"count", 11},
                                          {"mode", "status"}, {"status", 503}});
    support::ProgramUnderTest program;
    ASSERT_TRUE(program.start()) << program.errorString().toStdString();
    ASSERT_TRUE(program.waitForTrace("ready hotkey=grabbed tray=\\S+")) << program.traceText();
    // Given up for now: the menu says why capture is not available, and the user stays signed in.
    ASSERT_TRUE(program.waitForTrace("menu \\[Capture \\(Loading\\.\\.\\.\\)[^]]*\\] \\| \\[Can't load your workspaces\\. Retrying\\.\\.\\.\\] .*", 40s))
        << program.traceText();
    EXPECT_FALSE(program.trace().contains("window onboarding"));

    // The service answers again: the start-up runs again on its own and capture becomes available.
    ASSERT_TRUE(program.waitForTrace("menu Capture  \\(Meta\\+Shift\\+A\\) \\| Capture queue .*", 30s)) << program.traceText();
    program.markSeen();
    ASSERT_EQ(run("xdotool", {"key", "super+shift+a"}), 0);
    ASSERT_TRUE(program.waitForTrace("notification DidBeginCaptureProcess")) << program.traceText();
    program.markSeen();
    ASSERT_EQ(run("xdotool", {"key", "Escape"}), 0);
    ASSERT_TRUE(program.waitForTrace("capture-ended")) << program.traceText();
    EXPECT_EQ(program.stop(), 0) << program.traceText();
}

}  // namespace
