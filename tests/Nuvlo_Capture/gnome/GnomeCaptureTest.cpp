// The real program in the headless GNOME session scripts/test starts (scripts/lib/services.sh
// start_gnome), signed in against the local service with the sign-in kept in the session's
// keyring and the capture destination chosen in its settings. The capture key takes the road the
// session's portal offers: where it offers global shortcuts (GNOME 48) the program binds its key
// there, GNOME Settings' dialog (played by GnomeShortcutDialog) accepts it, the shell holds it and
// a key pressed on the session's keyboard starts the capture; where it offers none (GNOME 43) the
// desktop's own shortcut runs the command `nuvlo-capture --capture`, which the test runs as the
// shortcut would. The screen comes through the desktop portal, which asks the user once whether
// programs may take screenshots. The test plays the user through gnome-shell itself
// (GnomeShell.h): it reads the screen, moves the pointer, types, and gives or withholds the
// permission.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>


#include <linux/input-event-codes.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/gnome/GnomeShell.h"
#include "Nuvlo_Capture/gnome/GnomeShortcutDialog.h"
#include "NuvloDeployment.h"
#include "Platform/Runtime/UserDefaults.h"
#include "PlatformGui/Backends/WaylandGlobalShortcuts.h"
#include "e2e/BrowserPlayer.h"
#include "support/KeptSignIn.h"
#include "support/LocalService.h"
#include "support/PatternWindow.h"
#include "support/ProgramUnderTest.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
namespace support = nuvlo::testing;
using support::near;
using support::PatternWindow;

const QSize kMonitor(1920, 1080);
// The program's time limit for the desktop's answer, and a margin for a busy machine.
constexpr auto kPermissionLimit = 30s;
// xdg-desktop-portal 1.20 (GNOME 48) waits for its access dialog as long as for any D-Bus call
// and then answers "failed" itself; older ones wait for the user.
constexpr auto kPortalDialogLimit = 25s;
constexpr auto kMargin = 10s;

// A picture different at each pixel, so a capture from the wrong place or a rescaled one shows.
QRgb patternPixel(int x, int y) { return qRgb(x % 251, y % 241, (x / 251 + 7 * (y / 241)) % 256); }

QRgb dimmed(QRgb pixel) { return qRgb(qRed(pixel) / 2, qGreen(pixel) / 2, qBlue(pixel) / 2); }

// The overlay's lighter shade over the monitor under the pointer before a drag (5 % black):
// where the session has a pointer on the monitor (GNOME 48's remote keyboard comes with one).
QRgb lightlyDimmed(QRgb pixel) {
    const auto shade = [](int channel) { return channel * (255 - 13) / 255; };
    return qRgb(shade(qRed(pixel)), shade(qGreen(pixel)), shade(qBlue(pixel)));
}

int patternMismatches(const QImage& image, QPoint origin) {
    int mismatches = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != patternPixel(origin.x() + x, origin.y() + y)) ++mismatches;
        }
    }
    return mismatches;
}

// The middle of the toolbar's send button (the one filled with the accent colour, blue) in the
// band below the selection, where the toolbar sits; nothing when no such button shows. The
// dimmed pattern around it is never that blue.
std::optional<QPoint> sendButton(const QImage& screen, const QRect& selection) {
    QRect found;
    const QRect band = QRect(0, selection.bottom() + 1, screen.width(), 120).intersected(screen.rect());
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
            const QRgb pixel = screen.pixel(x, y);
            if (qBlue(pixel) > 150 && qRed(pixel) < 120 && qBlue(pixel) > qGreen(pixel)) found |= QRect(x, y, 1, 1);
        }
    }
    if (found.width() < 20 || found.height() < 10) return std::nullopt;
    return found.center();
}

void saveScreenshot(const QImage& image, const QString& name) {
    const QString folder = QStringLiteral(NUVLO_BUILD_DIR "/screenshots/Nuvlo_Capture-gnome");
    QDir().mkpath(folder);
    image.save(folder + '/' + name + ".png");
}

class GnomeCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME")) << "the test needs the GNOME session (start_gnome)";
        ASSERT_TRUE(QGuiApplication::platformName().startsWith("wayland")) << "the test draws on the GNOME session's monitor";
        ASSERT_NE(std::getenv("NUVLO_EXTRA_CA_FILE"), nullptr) << "the program must trust the local service";
        ASSERT_TRUE(dialog.isRegistered()) << "the name of GNOME Settings' shortcut dialog is taken";
        support::resetService();
        ASSERT_TRUE(support::keepSignIn());
        // The destination Enter sends to: Alice's own captures in the team workspace.
        nuvlo::platform::UserDefaults defaults((program.configFolder() + "/" + nuvlo::deployment::applicationID).toStdString());
        nuvlo::capture::AppSettings settings(defaults);
        settings.setLastWorkspaceID("w-team");
        settings.setLastGroupID("g-alice-memory");
        shell.hideOverview();
    }
    void TearDown() override {
        if (program.isRunning()) program.stop();
        shell.clearScreenshotPermission();
    }

    // Shows the pattern and waits until the monitor shows it.
    void showPattern() {
        pattern.showFullScreen();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pattern));
        QImage shown;
        const bool showing = support::waitUntil(
            [&] {
                shown = shell.screenshot();
                return shown.size() == kMonitor && shown.pixel(960, 540) == patternPixel(960, 540) && shown.pixel(1900, 1060) == patternPixel(1900, 1060);
            },
            10s);
        if (!showing) saveScreenshot(shown, "pattern-not-shown");
        ASSERT_TRUE(showing) << "the pattern window does not cover the monitor (build/screenshots/Nuvlo_Capture-gnome)";
    }

    void startProgram() {
        ASSERT_TRUE(program.start()) << program.errorString().toStdString();
        ASSERT_TRUE(program.waitForTrace(portalShortcuts ? "ready hotkey=grabbed tray=.*" : "ready hotkey=none tray=.*")) << program.traceText();
        // Signed in from the kept sign-in: the capture is enabled.
        ASSERT_TRUE(program.waitForTrace("menu Capture .*")) << program.traceText();
        if (portalShortcuts) {
            ASSERT_TRUE(program.waitForTrace("hotkey-bound")) << program.traceText();
        }
    }

    // The capture as the user starts it: the key the program holds (the recorder's Super+Shift+A,
    // pressed on the session's keyboard), or where the desktop holds it, its command.
    void startCaptureByShortcut() {
        if (!portalShortcuts) {
            ASSERT_EQ(program.startAgain({"--capture"}), 0) << program.traceText();
            return;
        }
        ASSERT_EQ(dialog.asked.size(), 1u) << "the portal asked GNOME Settings about other shortcuts than the capture's";
        EXPECT_EQ(dialog.asked.front().id, QString::fromLatin1(nuvlo::platformgui::WaylandGlobalShortcuts::kShortcutId));
        EXPECT_EQ(dialog.asked.front().preferredTrigger, QStringLiteral("<shift><super>a"));
        shell.pressChord({KEY_LEFTMETA, KEY_LEFTSHIFT, KEY_A});
        ASSERT_TRUE(program.waitForTrace("hotkey")) << "the portal's Activated signal did not reach the program\n" << program.traceText();
    }

    // Which road the capture key takes here: the portal's global shortcuts, as the program asks.
    const bool portalShortcuts = nuvlo::platformgui::WaylandGlobalShortcuts().portalOffersShortcuts();
    nuvlo::testing::GnomeShortcutDialog dialog;
    nuvlo::testing::GnomeShell shell;
    PatternWindow pattern{patternPixel};
    support::ProgramUnderTest program{support::ProgramDesktop{.platform = QStringLiteral("wayland"), .ownRuntimeFolder = false}};
    nuvlo::e2e::BrowserPlayer browser;
};

TEST_F(GnomeCaptureTest, WithThePermissionTheCaptureShortcutCapturesAndSendingPostsTheSelectedPixels) {
    shell.setScreenshotPermission("yes");
    ASSERT_NO_FATAL_FAILURE(showPattern());
    ASSERT_NO_FATAL_FAILURE(startProgram());

    program.markSeen();
    ASSERT_NO_FATAL_FAILURE(startCaptureByShortcut());
    ASSERT_TRUE(program.waitForTrace("notification DidBeginCaptureProcess")) << program.traceText();
    EXPECT_FALSE(program.traced("capture-waits-for-permission")) << "a granted permission needs no word to the user";
    EXPECT_FALSE(program.traced("permission-explanation-shown")) << "no dialog to explain";
    // From here on only the overlay can show the pattern: its frozen picture, dimmed (lightly
    // where the pointer rests on it).
    pattern.setPlain();
    QImage shown;
    EXPECT_TRUE(support::waitUntil(
        [&] {
            shown = shell.screenshot();
            for (const QPoint point : {QPoint(10, 40), QPoint(960, 540), QPoint(1900, 1060)}) {
                const QRgb truth = patternPixel(point.x(), point.y());
                const QRgb pixel = shown.pixel(point);
                if (!near(pixel, dimmed(truth), 2) && !near(pixel, lightlyDimmed(truth), 2)) return false;
            }
            return true;
        },
        10s))
        << "the overlay does not show the frozen picture";
    saveScreenshot(shown, "overlay");

    // A drag on the overlay, then its send button (Enter's action).
    const QRect selected(QPoint(300, 200), QPoint(1099, 699));
    shell.movePointerTo(selected.topLeft());
    shell.pressButton(true);
    // Released on the last pixel, which the selection holds.
    shell.movePointerTo(selected.bottomRight());
    shell.pressButton(false);
    EXPECT_TRUE(support::waitUntil([&] { return near(shell.screenshot().pixel(700, 450), patternPixel(700, 450), 2); }, 5s))
        << "the selection does not show clear";
    const QImage selecting = shell.screenshot();
    saveScreenshot(selecting, "selection");
    // Enter's own button on the overlay's toolbar: the headless shell hands the remote
    // keyboard's keys to no program, while its pointer reaches them.
    const std::optional<QPoint> send = sendButton(selecting, selected);
    ASSERT_TRUE(send) << "no send button under the selection (build/screenshots/Nuvlo_Capture-gnome/selection.png)";
    shell.movePointerTo(*send);
    shell.pressButton(true);
    shell.pressButton(false);
    ASSERT_TRUE(program.waitForTrace("capture-ended")) << program.traceText();

    // The service's storage holds exactly the selected pixels.
    const QJsonArray objects = support::waitForStoredObjects(20s);
    ASSERT_EQ(objects.size(), 1) << program.traceText();
    const QImage uploaded = browser.fetchPicture(QUrl(QString::fromStdString(support::storedObjectURL(objects.first().toObject()))));
    saveScreenshot(uploaded, "uploaded");
    ASSERT_EQ(uploaded.size(), selected.size());
    EXPECT_EQ(patternMismatches(uploaded, selected.topLeft()), 0);
}

TEST_F(GnomeCaptureTest, WithoutAnAnswerToTheDesktopsDialogTheCaptureEndsWithAMessage) {
    shell.clearScreenshotPermission();
    ASSERT_NO_FATAL_FAILURE(startProgram());

    program.markSeen();
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(program.startAgain({"--capture"}), 0) << program.traceText();
    // The user hears why nothing happens while the desktop's dialog waits: the shell holds
    // notifications back meanwhile, so a window of the program's own explains it.
    ASSERT_TRUE(program.waitForTrace("capture-waits-for-permission", 10s)) << program.traceText();
    ASSERT_TRUE(program.waitForTrace("permission-explanation-shown", 10s)) << program.traceText();
    EXPECT_FALSE(program.traced("permission-explanation-closed")) << "the dialog is still up";
    support::spin(1s);
    QImage dialog = shell.screenshot();
    saveScreenshot(dialog, "permission-dialog");
    ASSERT_TRUE(program.waitForTrace("capture-failed", kPermissionLimit + kMargin)) << program.traceText();
    // Closed before the capture ends with its message.
    EXPECT_TRUE(program.traced("permission-explanation-closed")) << program.traceText();
    const auto waited = std::chrono::steady_clock::now() - asked;
    // Not before the program's own limit, or the portal's where that comes first.
    EXPECT_GE(waited, std::min<std::chrono::steady_clock::duration>(kPermissionLimit, kPortalDialogLimit) - 1s) << program.traceText();
    EXPECT_FALSE(program.traced("notification DidBeginCaptureProcess")) << "no overlay without a picture";
    // The message is the shell's notification banner.
    support::spin(1s);
    saveScreenshot(shell.screenshot(), "permission-message");
}

TEST_F(GnomeCaptureTest, AKeptRefusalEndsTheCaptureAtOnceWithAMessage) {
    shell.setScreenshotPermission("no");
    ASSERT_NO_FATAL_FAILURE(startProgram());
    program.markSeen();
    ASSERT_EQ(program.startAgain({"--capture"}), 0) << program.traceText();
    ASSERT_TRUE(program.waitForTrace("capture-failed", 10s)) << program.traceText();
    EXPECT_FALSE(program.traced("capture-waits-for-permission"));
    EXPECT_FALSE(program.traced("permission-explanation-shown")) << "a kept refusal shows no dialog to explain";
    EXPECT_FALSE(program.traced("notification DidBeginCaptureProcess"));
}

}  // namespace
