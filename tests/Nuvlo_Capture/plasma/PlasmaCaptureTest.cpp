// The real program in the headless KWin session scripts/test starts (scripts/lib/services.sh
// start_plasma), signed in against the local service with the sign-in kept in the session's
// keyring. KDE's portal offers global shortcuts: the program binds its capture key there, KWin
// holds it, and a key pressed on the session's keyboard (KWin's fake input, as a user's) comes
// back as the portal's Activated signal. The pictures go through the KDE portal's Screenshot,
// which KWin serves to the portal backend. What the program does is read from its trace on
// standard error (NUVLO_CAPTURE_TRACE=1); what KWin shows, from the same screenshot portal; what
// was sent, from the local service's storage.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include "NuvloDeployment.h"
#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Platform/Runtime/UserDefaults.h"
#include "PlatformGui/Backends/WaylandGlobalShortcuts.h"
#include "PlatformGui/Backends/WaylandScreenCapture.h"
#include "e2e/BrowserPlayer.h"
#include "support/KWinFakeInput.h"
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
using nuvlo::platformgui::WaylandGlobalShortcuts;
using Input = support::KWinFakeInput;

const QSize kDesktop(1920, 1080);
// Where the pointer waits while the screen is frozen: the portal's picture shows the pointer.
const QPoint kPointerAside(1900, 1060);
const QRect kSelection(QPoint(200, 150), QPoint(699, 449));

// A picture different at each pixel, so a picture cut from the wrong place shows.
QRgb patternPixel(int x, int y) { return qRgb(x % 251, y % 241, (x / 251 + 7 * (y / 241)) % 256 * 31 % 256); }

// Where a picture cut from the pattern was cut: the one origin where every pixel matches.
std::optional<QPoint> patternOrigin(const QImage& picture) {
    if (picture.isNull()) return std::nullopt;
    const QRgb first = picture.pixel(0, 0);
    for (int x = qRed(first); x < kDesktop.width(); x += 251) {
        for (int y = qGreen(first); y < kDesktop.height(); y += 241) {
            bool matches = true;
            for (int row = 0; row < picture.height() && matches; ++row) {
                for (int column = 0; column < picture.width() && matches; ++column) {
                    matches = picture.pixel(column, row) == patternPixel(x + column, y + row);
                }
            }
            if (matches) return QPoint(x, y);
        }
    }
    return std::nullopt;
}

QRgb dimmed(QRgb pixel) { return qRgb(qRed(pixel) / 2, qGreen(pixel) / 2, qBlue(pixel) / 2); }

// The keys KWin's global shortcuts hold for the program's capture shortcut (Qt key codes). The
// KDE portal files a program without an application id under its session token: Plasma 5.27
// under the token itself, Plasma 6 under "token_" and the token. KWin answers no keys for a
// group it does not have, so the group that holds any is the portal's.
QList<int> desktopKeys() {
    const QString token = QString::fromLatin1(WaylandGlobalShortcuts::kSessionToken);
    for (const QString& group : {token, QStringLiteral("token_") + token}) {
        QDBusMessage question = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
                                                               QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("shortcut"));
        question << QStringList{group, QString::fromLatin1(WaylandGlobalShortcuts::kShortcutId), QString(), QString()};
        const QDBusReply<QList<int>> reply = QDBusConnection::sessionBus().call(question);
        if (reply.isValid() && !reply.value().isEmpty()) return reply.value();
    }
    return {};
}

// What KWin shows now, read through the desktop's screenshot portal.
QImage desktopPicture() {
    nuvlo::platformgui::WaylandScreenCapture capture;
    const auto monitors = support::runTask(capture.captureMonitors());
    return monitors.size() == 1 ? monitors[0].image : QImage();
}

void saveScreenshot(const QImage& image, const QString& name) {
    const QString folder = QStringLiteral(NUVLO_BUILD_DIR "/screenshots/Nuvlo_Capture-plasma");
    QDir().mkpath(folder);
    image.save(folder + '/' + name + ".png");
}

class PlasmaCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), "KDE") << "the test needs the KWin session (scripts/lib/services.sh start_plasma)";
        ASSERT_TRUE(QGuiApplication::platformName().startsWith("wayland")) << "the test needs Qt's Wayland platform in the KWin session";
        ASSERT_NE(std::getenv("NUVLO_EXTRA_CA_FILE"), nullptr) << "the program must trust the local service";
        ASSERT_EQ(QGuiApplication::screens().size(), 1);
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(QPoint(), kDesktop));
        support::resetService();
        // Alice's sign-in in the session's keyring, as an earlier run of the program would leave it.
        ASSERT_TRUE(support::keepSignIn());
        input = std::make_unique<Input>();
        // The destination Enter sends to: Alice's own captures in the team workspace.
        nuvlo::platform::UserDefaults defaults((program.configFolder() + "/" + nuvlo::deployment::applicationID).toStdString());
        nuvlo::capture::AppSettings settings(defaults);
        settings.setLastWorkspaceID("w-team");
        settings.setLastGroupID("g-alice-memory");
        input->moveTo(kPointerAside);
        pattern.showFullScreen();
        ASSERT_TRUE(support::waitUntil([&] { return pattern.isExposed(); }));
        // Until KWin shows the window's first frame.
        QImage shown;
        const bool showing = support::waitUntil(
            [&] {
                shown = desktopPicture();
                return shown.size() == kDesktop && shown.pixel(500, 300) == patternPixel(500, 300);
            },
            10s);
        if (!showing) saveScreenshot(shown, "pattern-not-shown");
        ASSERT_TRUE(showing) << "the pattern window does not show (screenshot in build/screenshots/Nuvlo_Capture-plasma)";
    }

    void TearDown() override {
        if (program.isRunning()) program.stop();
    }

    std::unique_ptr<Input> input;
    PatternWindow pattern{patternPixel};
    // It keeps the session's runtime folder: the Wayland socket is there.
    support::ProgramUnderTest program{support::ProgramDesktop{.platform = QStringLiteral("wayland"), .ownRuntimeFolder = false}};
    nuvlo::e2e::BrowserPlayer browser;
};

TEST_F(PlasmaCaptureTest, TheKeyBoundThroughThePortalCapturesInEveryRunAndEnterPostsTheSelectedPixels) {
    // The recorder's key: Meta+Shift+A unless the user picked another.
    const int captureKey = QKeyCombination(Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_A).toCombined();
    // Twice: a second run of the program must find its key again (the desktop keeps it).
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        program.markSeen();
        ASSERT_TRUE(program.start()) << program.errorString().toStdString();
        // The portal offers the shortcut; no tray host runs in this session.
        ASSERT_TRUE(program.waitForTrace("ready hotkey=grabbed tray=no-host")) << program.traceText();
        ASSERT_TRUE(program.waitForTrace("menu Capture.* \\| Capture queue \\| Settings \\| Quit")) << program.traceText();
        ASSERT_TRUE(program.waitForTrace("hotkey-bound")) << program.traceText();
        // KWin holds the recorder's key for it.
        QList<int> keys;
        EXPECT_TRUE(support::waitUntil(
            [&] {
                keys = desktopKeys();
                return keys == QList<int>{captureKey};
            },
            10s))
            << "KWin holds " << keys.size() << " keys for the capture shortcut, the first " << (keys.isEmpty() ? 0 : keys[0]);

        program.markSeen();
        input->chord({Input::leftMeta, Input::leftShift, Input::a});
        ASSERT_TRUE(program.waitForTrace("hotkey")) << "the portal's Activated signal did not reach the program\n" << program.traceText();
        ASSERT_TRUE(program.waitForTrace("notification DidBeginCaptureProcess")) << program.traceText();

        // KWin hands its keyboard's keys to the overlay once it is mapped and active; until then
        // they go to the pattern window, so a key is pressed again until the capture ends.
        auto pressUntilTheCaptureEnds = [&](Input::Key key) {
            program.markSeen();
            bool ended = false;
            for (int press = 0; press < 5 && !ended; ++press) {
                support::spin(300ms);
                input->chord({key});
                ended = program.waitForTrace("capture-ended", 1s);
            }
            return ended;
        };

        if (run == 2) {
            // Escape ends a capture whose overlay is untouched since the key opened it.
            EXPECT_TRUE(pressUntilTheCaptureEnds(Input::escape)) << "Escape did not reach the overlay\n" << program.traceText();
            EXPECT_EQ(program.stop(), 0) << program.traceText();
            continue;
        }

        // From here on only the overlay can show the pattern. Once a selection is begun it shows
        // the frozen picture dimmed around it, which nothing else on the screen can show.
        pattern.setPlain();
        QImage shown;
        auto showsFrozenPicture = [&] {
            shown = desktopPicture();
            if (shown.size() != kDesktop) return false;
            for (QPoint point : {QPoint(100, 900), QPoint(1200, 700), QPoint(1700, 100), QPoint(900, 1000)}) {
                if (!near(shown.pixel(point), dimmed(patternPixel(point.x(), point.y())), 2)) return false;
            }
            return true;
        };
        // The overlay is mapped a moment after it opens; a drag begun before lands on what was
        // under it, so it is made again until the overlay has taken one.
        bool frozen = false;
        for (int drag = 0; drag < 5 && !frozen; ++drag) {
            support::spin(300ms);
            // Released on the last pixel, which the selection holds.
            input->drag(kSelection.topLeft(), kSelection.bottomRight());
            frozen = support::waitUntil(showsFrozenPicture, 2s);
        }
        saveScreenshot(shown, "overlay-selection");
        ASSERT_TRUE(frozen) << "the overlay does not show the frozen picture (screenshot in build/screenshots/Nuvlo_Capture-plasma)";

        // Enter sends the selection.
        ASSERT_TRUE(pressUntilTheCaptureEnds(Input::enter)) << "Enter did not reach the overlay\n" << program.traceText();
        const QJsonArray objects = support::waitForStoredObjects(20s);
        ASSERT_EQ(objects.size(), 1) << program.traceText();
        const QImage uploaded = browser.fetchPicture(QUrl(QString::fromStdString(support::storedObjectURL(objects.first().toObject()))));
        saveScreenshot(uploaded, "uploaded");
        // The service's storage holds the selected pixels of the frozen picture. At times the
        // overlay takes the fake pointer's press only a few motions into the drag, so the
        // selection begins further along it; it always ends where the drag let go.
        const std::optional<QPoint> origin = patternOrigin(uploaded);
        ASSERT_TRUE(origin) << "the uploaded picture is not a part of the pattern (build/screenshots/Nuvlo_Capture-plasma/uploaded.png)";
        EXPECT_EQ(QRect(*origin, uploaded.size()).bottomRight(), kSelection.bottomRight());
        EXPECT_TRUE(kSelection.contains(*origin)) << origin->x() << "," << origin->y();
        EXPECT_EQ(program.stop(), 0) << program.traceText();
    }
}

}  // namespace
