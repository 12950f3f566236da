// Where the program's windows open on the screens users have: a laptop's 1366x768 and a
// 1920x1080 monitor, at scale 1 and at 1.5, with a panel at the top that the window manager
// (openbox) leaves out of the work area. Each run is one X display of that size of its own
// (tests/e2e/on-own-display.sh), the scale the program's (NUVLO_E2E_SCALE as QT_SCALE_FACTOR).
// Every window (the log-in and welcome pages, the conversation window, the settings) must open
// inside the work area, frame and all; the conversation window can be resized and maximised;
// where the user leaves a window is where it comes back, after a restart too.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>

#include <chrono>
#include <memory>

#include "e2e/BrowserSignIn.h"
#include "e2e/Companion.h"
#include "e2e/Desktop.h"
#include "e2e/TrayHost.h"
#include "support/LocalService.h"
#include "support/ProgramUnderTest.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using namespace nuvlo::e2e;
namespace support = nuvlo::testing;
using nuvlo::e2e::desktop::waitForWindows;

using nuvlo::e2e::desktop::kConversationWindow;
const QString kSettings = QStringLiteral(" settings$");

QRect numbersOf(const QString& text) {
    const auto numbers = QRegularExpression(R"(= (-?\d+), (-?\d+), (\d+), (\d+))").match(text);
    if (!numbers.hasMatch()) return {};
    return QRect(numbers.captured(1).toInt(), numbers.captured(2).toInt(), numbers.captured(3).toInt(), numbers.captured(4).toInt());
}

// The window's own area on the screen, in device pixels, by the X server's account.
QRect clientArea(const QString& window) {
    const QString info = run("xwininfo", {"-id", window}).value_or(QString());
    const auto number = [&](const char* label) {
        return QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(label))).match(info).captured(1).toInt();
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
}

// The same with the window manager's frame around it (_NET_FRAME_EXTENTS: left, right, top, bottom).
QRect outerArea(const QString& window) {
    const QRect extents = numbersOf(run("xprop", {"-id", window, "_NET_FRAME_EXTENTS"}).value_or(QString()));
    return clientArea(window).marginsAdded(QMargins(extents.x(), extents.width(), extents.y(), extents.height()));
}

std::string describe(const QRect& area) {
    return std::to_string(area.x()) + "," + std::to_string(area.y()) + " " + std::to_string(area.width()) + "x" + std::to_string(area.height());
}

class WindowPlaces : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "the test needs the private session bus and its keyring";
        ASSERT_NE(std::getenv("NUVLO_EXTRA_CA_FILE"), nullptr) << "the program must trust the local service";
        ASSERT_NE(std::getenv("NUVLO_E2E_SCALE"), nullptr) << "the run names the program's scale (tests/e2e/CMakeLists.txt)";
        for (const char* tool : {"openbox", "trayer", "xprop", "xdotool", "xwininfo"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) << tool << " is missing (scripts/bootstrap installs it)";
        support::resetService();
        ASSERT_NO_FATAL_FAILURE(clearKeyring());
        // A panel along the top that reserves its strip, as most desktops have one. It is up before
        // the window manager, which takes it in as it starts: a panel mapped while openbox is still
        // starting may pass it by, and its strip would not count.
        panel = std::make_unique<Companion>(QStringLiteral("trayer"),
                                            QStringList{"--edge", "top", "--height", "28", "--SetPartialStrut", "true", "--SetDockType", "true"});
        ASSERT_TRUE(support::waitUntil([] { return run("xwininfo", {"-root", "-tree"}).value_or("").contains("\"panel\": (\"panel\" \"trayer\")"); }, 10s))
            << "trayer did not start";
        windowManager = std::make_unique<Companion>(QStringLiteral("openbox"));
        ASSERT_TRUE(support::waitUntil([&] {
            workArea = numbersOf(run("xprop", {"-root", "_NET_WORKAREA"}).value_or(QString()));
            return workArea.top() > 0;
        }, 10s)) << "no work area below the panel: " << run("xprop", {"-root", "_NET_WORKAREA"}).value_or("none").toStdString();
        program->setEnvironmentValue(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLocal8Bit(qgetenv("NUVLO_E2E_SCALE")));
    }

    void TearDown() override {
        if (program->isRunning()) program->stop();
        if (HasFailure()) std::fprintf(stderr, "the program's trace:\n%s\n", program->traceText().c_str());
    }

    static void activate(const QString& window) { desktop::xdotool({"windowactivate", "--sync", window}); }

    // The window that matches `title`, once the window manager has framed it and the program has
    // corrected its place: inside the work area, frame and all, and drawn down to its bottom edge.
    QString expectInside(const QString& title, const QString& name, std::chrono::milliseconds settle = 700ms) {
        const QStringList found = waitForWindows(title, 1, 15s);
        if (found.isEmpty()) {
            ADD_FAILURE() << name.toStdString() << " did not open";
            return {};
        }
        support::spin(settle);  // the frame, then the correction once the program knows it
        const QRect outer = outerArea(found[0]);
        EXPECT_TRUE(workArea.contains(outer)) << name.toStdString() << " at " << describe(outer) << " reaches out of the work area "
                                              << describe(workArea);
        const QImage screen = desktop::grabDisplay(QString::fromLocal8Bit(qgetenv("DISPLAY")));
        desktop::saveScreenshot(screen, QStringLiteral("window-places-%1-%2x%3-at-%4")
                                            .arg(name)
                                            .arg(screen.width())
                                            .arg(screen.height())
                                            .arg(QString::fromLocal8Bit(qgetenv("NUVLO_E2E_SCALE"))));
        // The screen's background is black, which no window of ours shows: its last row on screen
        // shows the window, not the background past the screen's edge.
        const QRect client = clientArea(found[0]);
        const QPoint lastRow(client.center().x(), std::min(client.bottom() - 2, screen.height() - 1));
        EXPECT_GT(qGray(screen.pixel(lastRow)), 24) << name.toStdString() << "'s bottom edge is not on the screen";
        return found[0];
    }

    QRect workArea;
    std::unique_ptr<Companion> windowManager;
    std::unique_ptr<Companion> panel;
    TrayHost tray;
    std::unique_ptr<support::ProgramUnderTest> program = std::make_unique<support::ProgramUnderTest>(support::ProgramDesktop{.standInOpener = true});
};

TEST_F(WindowPlaces, EveryWindowOpensInsideTheWorkAreaAndComesBackWhereTheUserLeftIt) {
    // Signed out: the log-in page, then the welcome page after the sign-in in the browser.
    ASSERT_TRUE(program->start());
    ASSERT_TRUE(program->waitForTrace(kSignedOutMenu, 30s));
    ASSERT_FALSE(expectInside(kOnboarding, QStringLiteral("log-in")).isEmpty());
    BrowserSignIn browserSignIn(*program, [](const QString& window) { activate(window); });
    ASSERT_NO_FATAL_FAILURE(browserSignIn.signIn(QStringLiteral("window-places-sign-in")));
    // Its parts come in one after another, in three seconds.
    ASSERT_FALSE(expectInside(kOnboarding, QStringLiteral("welcome"), 3500ms).isEmpty());
    ASSERT_NO_FATAL_FAILURE(browserSignIn.closeWelcomePage());

    // The conversation window: inside, and it follows the window manager's resize and maximise.
    ASSERT_EQ(program->startAgain({}), 0);
    const QString session = expectInside(kConversationWindow, QStringLiteral("conversation"));
    ASSERT_FALSE(session.isEmpty());
    const QRect opened = clientArea(session);
    desktop::xdotool({"windowsize", "--sync", session, QString::number(opened.width() - 40), QString::number(opened.height() - 60)});
    support::spin(600ms);  // the resize handled before the next request
    EXPECT_NE(clientArea(session).size(), opened.size()) << "the conversation window cannot be resized";
    desktop::maximize(session, true);
    EXPECT_TRUE(support::waitUntil([&] { return outerArea(session).height() >= workArea.height() - 2; }, 3s))
        << "maximised, the conversation window is " << describe(outerArea(session)) << " in the work area " << describe(workArea);
    EXPECT_TRUE(workArea.contains(outerArea(session))) << "maximised at " << describe(outerArea(session));

    // Where the user leaves it is where it comes back: closed and opened again, and after a
    // restart of the program; here, right under the panel and smaller than it opened.
    desktop::maximize(session, false);
    ASSERT_TRUE(support::waitUntil([&] { return outerArea(session).height() < workArea.height() - 2; }, 3s)) << "the maximised window stayed so";
    desktop::xdotool({"windowsize", "--sync", session, QString::number(opened.width()), QString::number(opened.height() * 3 / 4)});
    const int frameTop = clientArea(session).top() - outerArea(session).top();
    desktop::xdotool({"windowmove", "--sync", session, QString::number(workArea.left() + 30), QString::number(workArea.top() + frameTop)});
    support::spin(300ms);
    ASSERT_EQ(outerArea(session).top(), workArea.top()) << "the window manager put the window elsewhere than asked";
    const QRect leftAt = clientArea(session);
    activate(session);
    desktop::key(QStringLiteral("alt+F4"));
    ASSERT_TRUE(support::waitUntil([] { return desktop::windows(kConversationWindow).isEmpty(); }, 10s));
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "after a restart" : "closed and opened again");
        if (restart) {
            program->stop();
            program->markSeen();
            ASSERT_TRUE(program->start());
            ASSERT_TRUE(program->waitForTrace(kSignedInMenu, 30s));
        }
        ASSERT_EQ(program->startAgain({}), 0);
        const QString again = expectInside(kConversationWindow, restart ? QStringLiteral("conversation-after-restart") : QStringLiteral("conversation-again"));
        ASSERT_FALSE(again.isEmpty());
        EXPECT_EQ(describe(clientArea(again)), describe(leftAt)) << "the conversation window did not come back where it was left";
        activate(again);
        desktop::key(QStringLiteral("alt+F4"));
        ASSERT_TRUE(support::waitUntil([] { return desktop::windows(kConversationWindow).isEmpty(); }, 10s));
    }

    // The settings, from the tray.
    tray.click(QStringLiteral("Settings"));
    EXPECT_FALSE(expectInside(kSettings, QStringLiteral("settings")).isEmpty());
}

}  // namespace
