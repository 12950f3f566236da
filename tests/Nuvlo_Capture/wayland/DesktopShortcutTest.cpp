// The real program in the headless sway session scripts/test starts (scripts/lib/services.sh
// start_sway), signed in against the local service with the sign-in kept in the session's
// keyring. That desktop has no shortcut portal, so the capture runs from the desktop's own
// shortcut: a sway binding that runs `nuvlo-capture --capture`, pressed on the session's virtual
// keyboard with wtype. What the program does is read from its trace on standard error
// (NUVLO_CAPTURE_TRACE=1) and what the desktop shows from sway's window tree (the frozen picture
// of the session's empty desktop looks like the desktop itself: the overlays' pixels are
// checked by PlatformGui's wayland tests).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

#include "support/KeptSignIn.h"
#include "support/LocalService.h"
#include "support/ProgramUnderTest.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
namespace support = nuvlo::testing;

// The key the test binds; any chord the session leaves free would do.
const QString kBoundKeys = QStringLiteral("Mod4+Shift+a");

// Runs a helper program of the session to its end; its standard output. A helper that cannot
// run or fails fails the test.
QByteArray runHelper(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << " failed: " << process.errorString().toStdString()
                      << " " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

// A question to sway ("get_tree"); its JSON answer.
QJsonDocument askSway(const QString& question) { return QJsonDocument::fromJson(runHelper("swaymsg", {"-t", question})); }
// A command to sway; "--" keeps the command's own options ("--capture") from swaymsg.
void commandSway(const QStringList& command) { runHelper("swaymsg", QStringList{"--"} + command); }

// Visible windows with this title on each output, from sway's window tree.
void countWindows(const QJsonObject& node, const QString& title, const QString& output, std::map<QString, int>& counts) {
    const QString type = node.value("type").toString();
    const QString here = type == QLatin1String("output") ? node.value("name").toString() : output;
    if ((type == QLatin1String("con") || type == QLatin1String("floating_con")) && node.value("name").toString() == title &&
        node.value("visible").toBool()) {
        ++counts[here];
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(children).toArray()) countWindows(child.toObject(), title, here, counts);
    }
}

std::map<QString, int> overlaysPerOutput() {
    std::map<QString, int> counts;
    countWindows(askSway("get_tree").object(), QStringLiteral("Capture Overlay"), QString(), counts);
    return counts;
}

QStringList outputNames() {
    QStringList names;
    for (const QJsonValue& output : askSway("get_outputs").array()) {
        names << output.toObject().value("name").toString();
    }
    names.sort();
    return names;
}

// Presses keys on the session's virtual keyboard. The first pause lets the compositor take the
// virtual keyboard's key map before the keys that use it.
void press(const QStringList& keys) { runHelper(QStringLiteral("wtype"), QStringList{"-s", "300"} + keys); }

class DesktopShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("SWAYSOCK"), nullptr) << "the test needs the sway session (scripts/lib/services.sh start_sway)";
        ASSERT_NE(std::getenv("WAYLAND_DISPLAY"), nullptr) << "the test needs the sway session (scripts/lib/services.sh start_sway)";
        ASSERT_NE(std::getenv("NUVLO_EXTRA_CA_FILE"), nullptr) << "the program must trust the local service";
        support::resetService();
        // Alice's sign-in in the session's keyring, as an earlier run of the program would leave it.
        ASSERT_TRUE(support::keepSignIn());
        commandSway({"bindsym", kBoundKeys, "exec", support::ProgramUnderTest::executable(), "--capture"});
    }
    void TearDown() override { commandSway({"unbindsym", kBoundKeys}); }
};

TEST_F(DesktopShortcutTest, TheDesktopsShortcutOpensAnOverlayOnEveryOutput) {
    const QStringList outputs = outputNames();
    ASSERT_EQ(outputs, (QStringList{"HEADLESS-1", "HEADLESS-2"}));

    // It keeps the session's runtime folder: the Wayland socket is there, and so is the
    // single-instance folder through which the command the desktop runs reaches it.
    support::ProgramUnderTest program(support::ProgramDesktop{.platform = QStringLiteral("wayland"), .ownRuntimeFolder = false});
    ASSERT_TRUE(program.start()) << program.errorString().toStdString();
    // No portal gives it the hotkey, and no tray host runs here: it says so and goes on.
    ASSERT_TRUE(program.waitForTrace("ready hotkey=none tray=no-host")) << program.traceText();
    EXPECT_TRUE(program.trace().contains(QRegularExpression("^trace \\d+ hotkey-unavailable$", QRegularExpression::MultilineOption)));
    // Signed in from the kept sign-in: the capture is enabled, showing no shortcut (the program
    // holds none here), and no onboarding opens.
    ASSERT_TRUE(program.waitForTrace("menu Capture  \\| Capture queue \\| Settings \\| Quit"))
        << program.traceText();
    EXPECT_FALSE(program.trace().contains("window onboarding"));

    // Twice: the second press must find the program as the first left it.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        program.markSeen();
        press({"-M", "logo", "-M", "shift", "-k", "a", "-m", "shift", "-m", "logo"});
        ASSERT_TRUE(program.waitForTrace("notification DidBeginCaptureProcess")) << program.traceText();
        // One overlay per output: on the compositor's overlay layer where the program has the
        // layer shell (sway's tree lists no layers), else a full-screen window in sway's tree.
        std::map<QString, int> expected;
        for (const QString& output : outputs) {
            ASSERT_TRUE(program.waitForTrace(QStringLiteral("overlay %1 (layer|window)").arg(output))) << program.traceText();
            EXPECT_EQ(program.countTrace(QStringLiteral("overlay %1 (layer|window)").arg(output)), 1) << program.traceText();
            if (program.traced(QStringLiteral("overlay %1 window").arg(output))) expected[output] = 1;
        }
        std::map<QString, int> shown;
        EXPECT_TRUE(support::waitUntil(
            [&] {
                shown = overlaysPerOutput();
                return shown == expected;
            },
            10s))
            << "overlays per output: " << shown.size() << " outputs, " << shown[outputs[0]] << " on " << outputs[0].toStdString() << ", "
            << shown[outputs[1]] << " on " << outputs[1].toStdString();

        program.markSeen();
        press({"-k", "Escape"});
        ASSERT_TRUE(program.waitForTrace("capture-ended")) << program.traceText();
        EXPECT_TRUE(support::waitUntil([] { return overlaysPerOutput().empty(); }, 10s)) << "the overlays stayed on screen";
    }

    EXPECT_EQ(program.stop(), 0) << program.traceText();
}

}  // namespace
