// A program the user can always find and reach, on the two kinds of tray Linux desktops run: a
// legacy XEmbed tray (trayer, as on many lightweight desktops) and a status-notifier host (the
// test's own watcher on the private session bus). A real window manager (openbox) closes and
// minimises the program's windows as a user's desktop does. The real program runs against the
// local service; the test presses keys with xdotool, clicks the tray, signs in through Chromium
// and reads what happened from the X server, the bus and the program's trace.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>
#include <QStandardPaths>
#include <QRegularExpression>

#include <chrono>
#include <memory>
#include <optional>

#include "e2e/BrowserPlayer.h"
#include "e2e/BrowserSignIn.h"
#include "e2e/ChromiumBrowser.h"
#include "e2e/Companion.h"
#include "e2e/Desktop.h"
#include "e2e/TrayHost.h"
#include "support/KeptSignIn.h"
#include "support/LocalService.h"
#include "support/ProgramUnderTest.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using namespace nuvlo::e2e;
namespace support = nuvlo::testing;
using nuvlo::e2e::desktop::waitForWindows;

using nuvlo::e2e::desktop::kConversationWindow;

enum class TrayKind { xembed, statusNotifier };

class ReachableProgram : public ::testing::TestWithParam<TrayKind> {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the test needs the test X display";
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "the test needs the private session bus and its keyring";
        ASSERT_NE(std::getenv("NUVLO_EXTRA_CA_FILE"), nullptr) << "the program must trust the local service";
        support::resetService();
        ASSERT_NO_FATAL_FAILURE(clearKeyring());
        for (const char* tool : {"openbox", "trayer", "xprop", "xwininfo"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is missing (scripts/bootstrap installs it)";
        windowManager = std::make_unique<Companion>(QStringLiteral("openbox"));
        ASSERT_TRUE(support::waitUntil([] { return run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).value_or("").contains("window id"); }, 10s))
            << "openbox did not start (scripts/bootstrap installs it)";
        if (GetParam() == TrayKind::xembed) {
            xembedTray = std::make_unique<Companion>(QStringLiteral("trayer"), QStringList{"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
            ASSERT_TRUE(support::waitUntil([] { return !panelWindow().isEmpty(); }, 10s)) << "trayer did not start (scripts/bootstrap installs it)";
        } else {
            statusNotifierHost = std::make_unique<TrayHost>();
        }
    }

    void TearDown() override {
        if (program->isRunning()) program->stop();
        if (HasFailure()) std::fprintf(stderr, "the program's trace:\n%s\n", program->traceText().c_str());
    }

    // trayer's panel window, where docked icons live.
    static QString panelWindow() {
        const QString tree = run("xwininfo", {"-root", "-tree"}).value_or(QString());
        const QRegularExpressionMatch match = QRegularExpression(R"((0x[0-9a-f]+) "panel": \("panel" "trayer"\))").match(tree);
        return match.hasMatch() ? match.captured(1) : QString();
    }

    // The program's icon docked and shown in trayer's panel: its window ID, or nothing.
    static QString dockedIcon() {
        const QString children = run("xwininfo", {"-tree", "-id", panelWindow()}).value_or(QString());
        const QRegularExpressionMatch match = QRegularExpression(R"((0x[0-9a-f]+) "[^"]*": \("nuvlo-capture")").match(children);
        if (!match.hasMatch()) return {};
        const QString info = run("xwininfo", {"-id", match.captured(1)}).value_or(QString());
        return info.contains("Map State: IsViewable") ? match.captured(1) : QString();
    }

    bool iconShown() {
        // Given a moment: a hidden icon leaves the panel on a later turn of the tray's loop.
        support::spin(300ms);
        if (GetParam() == TrayKind::xembed) return !dockedIcon().isEmpty();
        return statusNotifierHost->newestItemIsOnBus() && statusNotifierHost->registrations() == 1;
    }

    // Chooses an item of the tray menu, as the user does on that kind of tray.
    void chooseInTray(const QString& label) {
        if (GetParam() == TrayKind::statusNotifier) {
            statusNotifierHost->click(label);
            return;
        }
        // The newest menu as the trace wrote it, to count the keyboard steps to the item.
        const auto lines = QRegularExpression(R"(^trace \d+ menu (.*)$)", QRegularExpression::MultilineOption).globalMatch(program->trace());
        QStringList labels;
        for (auto it = lines; it.hasNext();) labels = it.next().captured(1).split(QStringLiteral(" | "));
        qsizetype index = -1;
        for (qsizetype i = 0; i < labels.size(); ++i) {
            if (labels[i].startsWith(label)) index = i;
        }
        ASSERT_GE(index, 0) << "the tray menu has no " << label.toStdString();
        const QString icon = dockedIcon();
        ASSERT_FALSE(icon.isEmpty()) << "no icon in the tray to click";
        const QString info = run("xwininfo", {"-id", icon}).value_or(QString());
        const int x = QRegularExpression(R"(Absolute upper-left X:\s+(-?\d+))").match(info).captured(1).toInt();
        const int y = QRegularExpression(R"(Absolute upper-left Y:\s+(-?\d+))").match(info).captured(1).toInt();
        desktop::xdotool({"mousemove", "--screen", "0", QString::number(x + 8), QString::number(y + 8)});
        desktop::xdotool({"click", "1"});
        support::spin(500ms);
        for (qsizetype step = 0; step <= index; ++step) desktop::key(QStringLiteral("Down"));
        desktop::key(QStringLiteral("Return"));
    }

    static bool waitUntilGone(const QString& pattern) {
        return support::waitUntil([&] { return desktop::windows(pattern).isEmpty(); }, 10s);
    }
    static void activate(const QString& window) { desktop::xdotool({"windowactivate", "--sync", window}); }

    // The window's own key: the window manager asks the window to close, as its title-bar button does.
    static void closeWithWindowManager(const QString& window) {
        activate(window);
        desktop::key(QStringLiteral("alt+F4"));
    }

    void signInWithBrowser() {
        ASSERT_NO_FATAL_FAILURE(browserSignIn.signIn(QStringLiteral("reachable-sign-in-%1").arg(signIns++)));
        ASSERT_NO_FATAL_FAILURE(browserSignIn.closeWelcomePage());
    }

    void escapeCapture() {
        program->markSeen();
        desktop::key(QStringLiteral("super+shift+a"));
        ASSERT_TRUE(program->waitForTrace("notification DidBeginCaptureProcess"));
        ASSERT_GE(waitForWindows(QStringLiteral("^Capture Overlay$"), 1).size(), 1);
        desktop::key(QStringLiteral("Escape"));
        ASSERT_TRUE(program->waitForTrace("capture-ended"));
    }

    std::unique_ptr<Companion> windowManager;
    std::unique_ptr<Companion> xembedTray;
    std::unique_ptr<TrayHost> statusNotifierHost;
    std::unique_ptr<support::ProgramUnderTest> program = std::make_unique<support::ProgramUnderTest>(support::ProgramDesktop{.standInOpener = true});
    // The window manager hands the keyboard to the window it activates.
    BrowserSignIn browserSignIn{*program, [](const QString& window) { activate(window); }};
    int signIns = 0;
};

TEST_P(ReachableProgram, TheTrayIconStaysAndEveryWindowComesBackHoweverItWasClosed) {
    // Signed out: the onboarding and the icon.
    ASSERT_TRUE(program->start());
    ASSERT_TRUE(program->waitForTrace("ready hotkey=grabbed tray=shown"));
    ASSERT_TRUE(program->waitForTrace("window onboarding"));
    ASSERT_TRUE(program->waitForTrace(kSignedOutMenu));
    EXPECT_TRUE(iconShown()) << "no tray icon after a signed-out start";

    // Closed by the window manager, "Login" brings the onboarding back.
    QStringList onboarding = waitForWindows(kOnboarding, 1);
    ASSERT_EQ(onboarding.size(), 1);
    closeWithWindowManager(onboarding[0]);
    ASSERT_TRUE(waitUntilGone(kOnboarding)) << "the window manager's close did not close the onboarding";
    chooseInTray(QStringLiteral("Login"));
    onboarding = waitForWindows(kOnboarding, 1);
    ASSERT_EQ(onboarding.size(), 1) << "Login did not bring the closed onboarding back";

    // Escape closes it; the capture hotkey, signed out, brings it back; Ctrl+W closes it.
    activate(onboarding[0]);
    desktop::key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntilGone(kOnboarding)) << "Escape did not close the onboarding";
    desktop::key(QStringLiteral("super+shift+a"));
    onboarding = waitForWindows(kOnboarding, 1);
    ASSERT_EQ(onboarding.size(), 1) << "the hotkey, signed out, did not show the onboarding";
    activate(onboarding[0]);
    desktop::key(QStringLiteral("ctrl+w"));
    ASSERT_TRUE(waitUntilGone(kOnboarding)) << "Ctrl+W did not close the onboarding";
    EXPECT_TRUE(iconShown());

    // Signed in, through the browser.
    chooseInTray(QStringLiteral("Login"));
    signInWithBrowser();
    EXPECT_TRUE(iconShown()) << "no tray icon after the sign-in";

    // Ten captures.
    for (int capture = 0; capture < 10; ++capture) escapeCapture();
    EXPECT_TRUE(iconShown()) << "no tray icon after ten captures";

    // The capture queue comes back minimised and closed, and after a capture that opens it.
    chooseInTray(QStringLiteral("Capture queue"));
    QStringList session = waitForWindows(kConversationWindow, 1);
    ASSERT_EQ(session.size(), 1);
    desktop::xdotool({"windowminimize", "--sync", session[0]});
    ASSERT_TRUE(waitUntilGone(kConversationWindow));
    chooseInTray(QStringLiteral("Capture queue"));
    session = waitForWindows(kConversationWindow, 1);
    ASSERT_EQ(session.size(), 1) << "Capture queue did not bring the minimised window back";
    closeWithWindowManager(session[0]);
    ASSERT_TRUE(waitUntilGone(kConversationWindow));
    chooseInTray(QStringLiteral("Capture queue"));
    session = waitForWindows(kConversationWindow, 1);
    ASSERT_EQ(session.size(), 1) << "Capture queue did not bring the closed window back";
    desktop::xdotool({"windowminimize", "--sync", session[0]});
    ASSERT_TRUE(waitUntilGone(kConversationWindow));
    program->markSeen();
    desktop::key(QStringLiteral("super+shift+a"));
    ASSERT_GE(waitForWindows(QStringLiteral("^Capture Overlay$"), 1).size(), 1);
    desktop::drag(0, QPoint(100, 100), QPoint(400, 300));
    desktop::key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForTrace("capture-ended"));
    EXPECT_EQ(waitForWindows(kConversationWindow, 1).size(), 1) << "the capture did not bring the minimised capture queue back";
    // The capture's hand-over (the post, the queue's window taking the focus) settles first.
    support::spin(1s);

    // The settings close on Escape and come back from the tray.
    chooseInTray(QStringLiteral("Settings"));
    QStringList settings = waitForWindows(QStringLiteral(" settings$"), 1);
    ASSERT_EQ(settings.size(), 1);
    activate(settings[0]);
    desktop::key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntilGone(QStringLiteral(" settings$"))) << "Escape did not close the settings";

    // Logout (the account page of the settings), then a sign-in again: the icon stays throughout.
    chooseInTray(QStringLiteral("Settings"));
    settings = waitForWindows(QStringLiteral(" settings$"), 1);
    ASSERT_EQ(settings.size(), 1);
    activate(settings[0]);
    desktop::key(QStringLiteral("Home"));
    for (int step = 0; step < 8 && desktop::windowTitle(settings[0]) != QLatin1String("Account settings"); ++step) desktop::key(QStringLiteral("Down"));
    ASSERT_EQ(desktop::windowTitle(settings[0]), QStringLiteral("Account settings"));
    program->markSeen();
    for (int tab = 0; tab < 2; ++tab) desktop::key(QStringLiteral("Tab"));
    desktop::key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForTrace(kSignedOutMenu, 20s)) << "the logout did not sign out";
    EXPECT_TRUE(iconShown()) << "no tray icon after the logout";
    if (desktop::windows(kOnboarding).isEmpty()) chooseInTray(QStringLiteral("Login"));
    signInWithBrowser();
    EXPECT_TRUE(iconShown()) << "no tray icon after signing in again";
}

// The program's windows on a desktop with a window manager (openbox) and a status-notifier tray:
// what a capture hides comes back where it was, and a start of the program while it runs, or a
// sign-in finished in the browser, brings its window to the front over another program's.
class ReachableWindows : public ReachableProgram {
protected:
    // Another program's window, given the keyboard through the window manager, as the browser or
    // a terminal has it when the user turns to the program from there.
    QString activateOtherProgram() {
        if (!otherProgram) {
            otherProgram = std::make_unique<QWidget>();
            otherProgram->setWindowTitle(QStringLiteral("Another program"));
            otherProgram->setGeometry(1200, 600, 500, 300);
            otherProgram->show();
        }
        const QStringList found = waitForWindows(QStringLiteral("^Another program$"), 1);
        if (found.isEmpty()) return {};
        activate(found[0]);
        return found[0];
    }
    static QString activeWindow() { return desktop::xdotool({"getactivewindow"}); }
    // The window's place on the screen, as the window manager keeps it.
    static QString placeOf(const QString& window) {
        const QString geometry = desktop::xdotool({"getwindowgeometry", window});
        return QRegularExpression(R"(Position: (-?\d+,-?\d+))").match(geometry).captured(1);
    }

    std::unique_ptr<QWidget> otherProgram;
};

TEST_P(ReachableWindows, WhatTheCaptureHidComesBackWhereItWasHoweverTheCaptureEnds) {
    ASSERT_TRUE(support::keepSignIn(true));
    ASSERT_TRUE(program->start());
    ASSERT_TRUE(program->waitForTrace(kSignedInMenu, 30s));

    // A second start shows the capture queue, in front of the program the user came from.
    const QString other = activateOtherProgram();
    ASSERT_FALSE(other.isEmpty());
    program->markSeen();
    ASSERT_EQ(program->startAgain({}), 0);
    QStringList session = waitForWindows(kConversationWindow, 1);
    ASSERT_EQ(session.size(), 1) << "a second start did not show the capture queue";
    EXPECT_TRUE(support::waitUntil([&] { return activeWindow() == session[0]; }, 5s))
        << "the capture queue stayed behind the other program; active: " << activeWindow().toStdString();

    chooseInTray(QStringLiteral("Settings"));
    const QStringList settings = waitForWindows(QStringLiteral(" settings$"), 1);
    ASSERT_EQ(settings.size(), 1);
    // Where the user put them, apart from where they first opened.
    desktop::xdotool({"windowmove", "--sync", session[0], "60", "90"});
    desktop::xdotool({"windowmove", "--sync", settings[0], "700", "140"});
    support::spin(300ms);
    const QString sessionPlace = placeOf(session[0]);
    const QString settingsPlace = placeOf(settings[0]);

    struct Ending {
        const char* name;
        const char* keys;
        bool selects;
    };
    const Ending endings[] = {{"Escape", "Escape", false}, {"copy", "ctrl+c", true}, {"send", "Return", true}};
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        activate(settings[0]);
        program->markSeen();
        desktop::key(QStringLiteral("super+shift+a"));
        ASSERT_TRUE(program->waitForTrace("notification DidBeginCaptureProcess"));
        ASSERT_GE(waitForWindows(QStringLiteral("^Capture Overlay$"), 1).size(), 1);
        EXPECT_TRUE(desktop::windows(kConversationWindow).isEmpty()) << "the capture queue stayed over the capture";
        EXPECT_TRUE(desktop::windows(QStringLiteral(" settings$")).isEmpty()) << "the settings stayed over the capture";
        if (ending.selects) desktop::drag(0, QPoint(300, 300), QPoint(500, 420));
        desktop::key(QString::fromLatin1(ending.keys));
        ASSERT_TRUE(program->waitForTrace("capture-ended"));
        EXPECT_EQ(waitForWindows(kConversationWindow, 1).size(), 1) << "the capture queue did not come back";
        EXPECT_EQ(waitForWindows(QStringLiteral(" settings$"), 1).size(), 1) << "the settings did not come back";
        support::spin(500ms);
        EXPECT_EQ(placeOf(session[0]), sessionPlace);
        EXPECT_EQ(placeOf(settings[0]), settingsPlace);
        desktop::saveScreenshot(desktop::grabScreen(desktop::mainScreen()), QStringLiteral("windows-back-after-%1").arg(ending.name));
    }
    EXPECT_TRUE(program->waitForTrace("capture-part upload \\S+")) << "the send uploaded nothing";
}

TEST_P(ReachableWindows, AStartWhileItRunsAndTheBrowsersCallbackBringTheOnboardingToTheFront) {
    ASSERT_TRUE(program->start());
    ASSERT_TRUE(program->waitForTrace(kSignedOutMenu));
    QStringList onboarding = waitForWindows(kOnboarding, 1);
    ASSERT_EQ(onboarding.size(), 1);

    // Signed out, a second start shows the onboarding over the program the user came from,
    // closed or not.
    for (const bool closedFirst : {false, true}) {
        SCOPED_TRACE(closedFirst ? "closed" : "behind another window");
        if (closedFirst) {
            closeWithWindowManager(onboarding[0]);
            ASSERT_TRUE(waitUntilGone(kOnboarding));
        }
        ASSERT_FALSE(activateOtherProgram().isEmpty());
        ASSERT_EQ(program->startAgain({}), 0);
        onboarding = waitForWindows(kOnboarding, 1);
        ASSERT_EQ(onboarding.size(), 1) << "a second start did not show the onboarding";
        EXPECT_TRUE(support::waitUntil([&] { return activeWindow() == onboarding[0]; }, 5s))
            << "the onboarding stayed behind; active: " << activeWindow().toStdString();
    }

    // The sign-in: the browser has the keyboard when its callback comes.
    activate(onboarding[0]);
    const qsizetype asked = program->opened().size();
    desktop::key(QStringLiteral("space"));
    const std::optional<QString> page = program->waitForOpened(asked);
    ASSERT_TRUE(page) << "Login with browser opened no page";
    const QUrl pageURL(*page);
    nuvlo::e2e::ChromiumBrowser chromium(program->environment());
    chromium.allowScheme(pageURL, QUrlQuery(pageURL).queryItemValue(QStringLiteral("third_party")));
    const qsizetype openedBefore = program->opened().size();
    try {
        chromium.submitSignIn(pageURL, QString::fromLatin1(kAliceEmail), QString::fromLatin1(kAlicePassword));
    } catch (const nuvlo::e2e::BrowserError& error) {
        FAIL() << error.what();
    }
    const std::optional<QString> callback = program->waitForOpened(openedBefore, 20s);
    ASSERT_TRUE(callback) << "the browser handed nothing to the desktop after the sign-in; its console:\n"
                          << chromium.consoleErrors().toStdString();
    ASSERT_FALSE(activateOtherProgram().isEmpty());
    program->markSeen();
    // The sign-in ends a little after the hand-over (the user's data on its way), and meanwhile
    // the browser takes the keyboard back, as Chromium does once it has handed the callback over
    // with "Always allow": the welcome page still comes to the front.
    support::control("fault", QJsonObject{{"role", "api"}, {"method", "GET"}, {"mode", "delay"}, {"delayMs", 2500}});
    ASSERT_EQ(program->startAgain({*callback}), 0);
    support::spin(300ms);
    ASSERT_FALSE(activateOtherProgram().isEmpty());
    ASSERT_TRUE(program->waitForTrace(kSignedInMenu, 30s)) << "the sign-in did not finish";
    EXPECT_TRUE(support::waitUntil([&] { return activeWindow() == onboarding[0]; }, 5s))
        << "the onboarding stayed behind the browser; active: " << activeWindow().toStdString();
    // Once its parts have come in, the welcome page shows over the other program where they
    // overlap: its picture, not the other program's plain grey.
    support::spin(3200ms);
    const QImage screen = desktop::grabScreen(desktop::mainScreen());
    desktop::saveScreenshot(screen, QStringLiteral("onboarding-in-front-after-sign-in"));
    const QString onboardingInfo = run("xwininfo", {"-id", onboarding[0]}).value_or(QString());
    const QPoint corner(QRegularExpression(R"(Absolute upper-left X:\s+(-?\d+))").match(onboardingInfo).captured(1).toInt(),
                        QRegularExpression(R"(Absolute upper-left Y:\s+(-?\d+))").match(onboardingInfo).captured(1).toInt());
    const QRect overlap = QRect(corner, QSize(QRegularExpression(R"(Width:\s+(\d+))").match(onboardingInfo).captured(1).toInt(),
                                              QRegularExpression(R"(Height:\s+(\d+))").match(onboardingInfo).captured(1).toInt()))
                              .intersected(otherProgram->geometry());
    ASSERT_FALSE(overlap.isEmpty()) << "the welcome page and the other program do not overlap";
    const QColor shown = screen.pixelColor(overlap.center());
    const QColor otherProgramsOwn = otherProgram->grab().toImage().pixelColor(overlap.center() - otherProgram->geometry().topLeft());
    EXPECT_NE(shown.name().toStdString(), otherProgramsOwn.name().toStdString()) << "the other program covers the welcome page";
}

// Another program of the desktop: xev, a plain X client whose window reports every key it gets.
class KeyReporter {
public:
    KeyReporter() {
        process_.start(QStringLiteral("xev"), {"-name", "Another program", "-geometry", "420x260+1300+620", "-event", "keyboard"});
    }
    ~KeyReporter() {
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(3000);
    }
    QString window() const {
        const QStringList found = waitForWindows(QStringLiteral("^Another program$"), 1);
        return found.isEmpty() ? QString() : found[0];
    }
    // Whether the key (an X key name: "q") reached the window since the last call.
    bool received(const QString& keyName) {
        const bool got = support::waitUntil([&] {
            output_ += QString::fromUtf8(process_.readAllStandardOutput());
            return output_.contains(QStringLiteral("KeyPress event")) && output_.contains(QStringLiteral(", %1)").arg(keyName));
        }, 3s);
        output_.clear();
        return got;
    }
    void forget() {
        process_.readAllStandardOutput();
        output_.clear();
    }

private:
    QProcess process_;
    QString output_;
};

// Left with Escape (a selection made or not) or a copy, a capture gives the keyboard back to the
// program the user came from, in front of our conversation window and settings, which come back
// behind it (what was copied is pasted there); a capture sent goes on in the conversation window.
// The hotkey comes right after the switch to the other program, as a user's quick hand does it.
TEST_P(ReachableWindows, EscapeAndCopyGiveTheKeyboardBackToTheProgramTheUserCameFrom) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xev")).isEmpty()) << "xev is missing (scripts/bootstrap installs x11-utils)";
    ASSERT_TRUE(support::keepSignIn(true));
    ASSERT_TRUE(program->start());
    ASSERT_TRUE(program->waitForTrace(kSignedInMenu, 30s));
    ASSERT_EQ(program->startAgain({}), 0);
    const QStringList session = waitForWindows(kConversationWindow, 1);
    ASSERT_EQ(session.size(), 1) << "the conversation window did not open";
    KeyReporter other;
    const QString otherWindow = other.window();
    ASSERT_FALSE(otherWindow.isEmpty()) << "xev showed no window";
    // Where the conversation window and xev overlap, the screen shows the one in front.
    desktop::xdotool({"windowmove", "--sync", session[0], "1100", "300"});
    const QPoint inBoth(1500, 700);
    // The settings, open too, come back from every capture without taking the keyboard.
    chooseInTray(QStringLiteral("Settings"));
    const QStringList settings = waitForWindows(QStringLiteral(" settings$"), 1);
    ASSERT_EQ(settings.size(), 1) << "the settings did not open";
    desktop::xdotool({"windowmove", "--sync", settings[0], "60", "90"});

    struct Ending {
        const char* name;
        const char* keys;
        bool selects;
        bool backToOther;
    };
    const Ending endings[] = {{"Escape", "Escape", false, true},
                              {"Escape after a selection", "Escape", true, true},
                              {"copy", "ctrl+c", true, true},
                              // What the previous capture did (a copy, a selection) decides nothing here.
                              {"Escape after a copy", "Escape", false, true},
                              {"send", "Return", true, false},
                              {"Escape after a send", "Escape", false, true}};
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        activate(otherWindow);
        ASSERT_TRUE(support::waitUntil([&] { return activeWindow() == otherWindow; }, 5s));
        program->markSeen();
        desktop::key(QStringLiteral("super+shift+a"));
        ASSERT_TRUE(program->waitForTrace("notification DidBeginCaptureProcess"));
        ASSERT_GE(waitForWindows(QStringLiteral("^Capture Overlay$"), 1).size(), 1);
        if (ending.selects) desktop::drag(0, QPoint(300, 300), QPoint(500, 420));
        desktop::key(QString::fromLatin1(ending.keys));
        ASSERT_TRUE(program->waitForTrace("capture-ended"));
        EXPECT_EQ(waitForWindows(kConversationWindow, 1).size(), 1) << "the conversation window did not come back";
        EXPECT_EQ(waitForWindows(QStringLiteral(" settings$"), 1).size(), 1) << "the settings did not come back";
        // The window manager given time to settle: the keyboard stays where the user was.
        support::spin(800ms);
        const QString expected = ending.backToOther ? otherWindow : session[0];
        const QString active = activeWindow();
        EXPECT_EQ(active.toStdString(), expected.toStdString()) << "the keyboard went to " << desktop::windowTitle(active).toStdString();
        const QImage screen = desktop::grabScreen(desktop::mainScreen());
        desktop::saveScreenshot(screen, QStringLiteral("focus-back-after-%1").arg(QString::fromLatin1(ending.name).replace(' ', '-')));
        // xev's window is plain white; the conversation window is not.
        EXPECT_EQ(screen.pixelColor(inBoth) == Qt::white, ending.backToOther) << "the window in front is not the one with the keyboard";
        if (!ending.backToOther) continue;
        other.forget();
        desktop::key(QStringLiteral("q"));
        EXPECT_TRUE(other.received(QStringLiteral("q"))) << "a key typed after the capture did not reach the other program";
    }
}

// No browser can be opened: the onboarding says so instead of waiting for a sign-in that never comes.
TEST(ReachableSignIn, AnOpenerThatFailsIsShownToTheUser) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the test needs the test X display";
    ASSERT_NE(std::getenv("NUVLO_EXTRA_CA_FILE"), nullptr) << "the program must trust the local service";
    support::resetService();
    ASSERT_NO_FATAL_FAILURE(clearKeyring());
    support::ProgramUnderTest program(support::ProgramDesktop{.standInOpener = true, .openerFails = true});
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForTrace("window onboarding"));
    QStringList onboarding;
    ASSERT_TRUE(support::waitUntil([&] { return !(onboarding = desktop::windows(kOnboarding)).isEmpty(); }, 10s));
    desktop::focus(onboarding[0]);
    desktop::key(QStringLiteral("space"));
    ASSERT_TRUE(program.waitForOpened(0)) << "the sign-in asked the opener for nothing";
    QStringList alert;
    EXPECT_TRUE(support::waitUntil([&] { return !(alert = desktop::windows(QStringLiteral("^Error occured!$"))).isEmpty(); }, 10s))
        << "the failed opener was not shown\n" << program.traceText();
    if (!alert.isEmpty()) desktop::saveScreenshot(desktop::grabWindow(alert[0]), QStringLiteral("reachable-browser-failed"));
    program.stop();
}

INSTANTIATE_TEST_SUITE_P(Tray, ReachableWindows, ::testing::Values(TrayKind::statusNotifier),
                         [](const ::testing::TestParamInfo<TrayKind>&) { return std::string("StatusNotifierHost"); });

INSTANTIATE_TEST_SUITE_P(Trays, ReachableProgram, ::testing::Values(TrayKind::xembed, TrayKind::statusNotifier),
                         [](const ::testing::TestParamInfo<TrayKind>& info) {
                             return info.param == TrayKind::xembed ? std::string("XEmbedTray") : std::string("StatusNotifierHost");
                         });

}  // namespace
