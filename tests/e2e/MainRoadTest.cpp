// The main road as a new user meets it, end to end: the real nuvlo-capture on the test X display
// (two monitors), the private session bus with its keyring, a notification server and a tray
// host of the test's own, and the local service. The test is the user: it presses keys and drags
// with real input events, signs in through Chromium, and reads what happened from the
// program's trace, the notification server, the service's record and the service's state.
//
// At the end the run prints its figures (hotkey to overlay painted on both monitors, Enter to
// notification, resident memory) to standard error; they are measured, not asserted.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFont>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NuvloDeployment.h"
#include "Nuvlo_Capture/support/CharacterErrorRate.h"
#include "PlatformGui/dbus/TestNotificationServer.h"
#include "e2e/BrowserPlayer.h"
#include "e2e/BrowserSignIn.h"
#include "e2e/Desktop.h"
#include "e2e/TrayHost.h"
#include "support/LocalService.h"
#include "support/ProgramUnderTest.h"
#include "support/RunTask.h"
#include "../../bench/Nuvlo_Capture/support/SyntheticScreens.h"
#include "../../bench/Nuvlo_Capture/support/TextScreenWindow.h"

namespace {

using namespace std::chrono_literals;
using namespace nuvlo::e2e;
namespace support = nuvlo::testing;
using nuvlo::e2e::desktop::waitForWindows;
using nuvlo::platformgui::testing::TestNotificationServer;

// Words drawn big on each monitor, for the recognition to find.
const QStringList kMainWords = {QStringLiteral("ORBIT"), QStringLiteral("LANTERN"), QStringLiteral("4812")};
const QStringList kSecondWords = {QStringLiteral("SECOND"), QStringLiteral("MONITOR")};

double millisecondsOf(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Shows `window` of the test frameless, outside the window manager's care, over `area` of
// `screen` (the window paints every pixel of it).
void showAt(QWidget& window, QScreen* screen, QRect area) {
    window.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    window.setScreen(screen);
    window.setGeometry(area.translated(screen->geometry().topLeft()));
    window.setAttribute(Qt::WA_OpaquePaintEvent);
    window.show();
}

// A plain window of the test at a fixed place of a monitor: paper of one colour, with words
// drawn big and black on it when it has any (for the recognition to find). A patch without
// words is a capture whose pixels are told apart from everything else on the screen.
class PaperWindow : public QWidget {
public:
    PaperWindow(QScreen* screen, QRect area, QStringList words, QColor paper = Qt::white)
        : words_(std::move(words)), paper_(paper) {
        showAt(*this, screen, area);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), paper_);
        if (words_.isEmpty()) return;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(72);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(rect().adjusted(40, 0, -40, 0), Qt::AlignVCenter | Qt::AlignLeft, words_.join(QLatin1Char(' ')));
    }

private:
    QStringList words_;
    QColor paper_;
};

// Lines of ordinary screen text (12 px) as a desktop at `scale` draws them, one under the other on
// white paper, in a face that has every script's letters.
class LinesWindow : public QWidget {
public:
    LinesWindow(QScreen* screen, QRect area, QStringList lines, double scale) : lines_(std::move(lines)), scale_(scale) {
        showAt(*this, screen, area);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        const int pixelSize = static_cast<int>(12 * scale_);
        font.setPixelSize(pixelSize);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int i = 0; i < lines_.size(); ++i) painter.drawText(40, pixelSize * 2 * (i + 1), lines_[i]);
    }

private:
    QStringList lines_;
    double scale_;
};

// How many pixels of `image` are within a few steps of `colour`.
int pixelsOf(const QImage& image, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (std::abs(qRed(pixel) - colour.red()) < 8 && std::abs(qGreen(pixel) - colour.green()) < 8 &&
                std::abs(qBlue(pixel) - colour.blue()) < 8) {
                ++count;
            }
        }
    }
    return count;
}

// The "capture-part <name> <ms>" lines of a trace.
std::map<std::string, double> captureParts(const QString& trace) {
    static const QRegularExpression line(QStringLiteral("^trace \\d+ capture-part (\\S+) ([0-9.]+)$"), QRegularExpression::MultilineOption);
    std::map<std::string, double> parts;
    for (auto match = line.globalMatch(trace); match.hasNext();) {
        const auto part = match.next();
        parts[part.captured(1).toStdString()] = part.captured(2).toDouble();
    }
    return parts;
}

// The whole road's figures, printed once at the end of the run.
struct Figures {
    std::vector<double> overlayMs;
    std::vector<double> enterToNotificationMs;
    // The program's own account of each full capture's parts (recognition, png, upload, send,
    // answer, total in the queue).
    std::vector<std::map<std::string, double>> fullCaptureParts;
    QSize fullRegion;
    long idleKiB = -1;
    long afterFirstFullKiB = -1;
    long afterCapturesKiB = -1;

    ~Figures() {
        if (overlayMs.empty() && enterToNotificationMs.empty() && idleKiB < 0) return;
        // On standard error (ctest keeps it in Testing/Temporary/LastTest.log) and in
        // <build>/e2e-figures.txt, where the newest run's figures are found without the log.
        std::FILE* file = std::fopen(NUVLO_BUILD_DIR "/e2e-figures.txt", "w");
        print(stderr);
        if (file) {
            print(file);
            std::fclose(file);
        }
    }

    void print(std::FILE* out) const {
        std::fprintf(out, "e2e figures:\n");
        if (!overlayMs.empty()) {
            std::fprintf(out, "  hotkey to overlay painted on both monitors: median %.0f ms, max %.0f ms over %zu (target < 150 ms)\n",
                         median(overlayMs), *std::max_element(overlayMs.begin(), overlayMs.end()), overlayMs.size());
        }
        if (!enterToNotificationMs.empty()) {
            std::fprintf(out, "  Enter to notification, %dx%d screen of text with recognition: median %.0f ms, max %.0f ms over %zu (target < 1500 ms)\n",
                         fullRegion.width(), fullRegion.height(), median(enterToNotificationMs),
                         *std::max_element(enterToNotificationMs.begin(), enterToNotificationMs.end()), enterToNotificationMs.size());
        }
        if (!fullCaptureParts.empty()) {
            std::fprintf(out, "    its parts, median ms:");
            for (const char* part : {"recognition", "png", "upload", "send", "answer", "total"}) {
                std::vector<double> values;
                for (const auto& parts : fullCaptureParts) {
                    if (const auto found = parts.find(part); found != parts.end()) values.push_back(found->second);
                }
                std::fprintf(out, " %s %.0f;", std::string_view(part) == "total" ? "in the queue" : part, median(values));
            }
            std::fprintf(out, " (a screen of text)\n");
        }
        if (idleKiB >= 0) std::fprintf(out, "  resident memory idle after sign-in: %.1f MiB (target < 60 MiB)\n", idleKiB / 1024.0);
        if (afterCapturesKiB >= 0) {
            std::fprintf(out, "  resident memory idle after ten captures: %.1f MiB, growth %.1f MiB (target < 5 MiB)\n",
                         afterCapturesKiB / 1024.0, (afterCapturesKiB - idleKiB) / 1024.0);
        }
        // What the first full-screen capture leaves loaded for good (the text recognition
        // engines, the caches), told apart from what each later capture adds.
        if (afterFirstFullKiB >= 0 && afterCapturesKiB >= 0) {
            std::fprintf(out, "  resident memory idle after the first of them: %.1f MiB; the nine after it added %.1f MiB\n",
                         afterFirstFullKiB / 1024.0, (afterCapturesKiB - afterFirstFullKiB) / 1024.0);
        }
    }
};
Figures figures;

class MainRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the e2e run needs the test X display";
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "the e2e run needs the private session bus and its keyring";
        ASSERT_NE(std::getenv("NUVLO_EXTRA_CA_FILE"), nullptr) << "the program must trust the local service";
        ASSERT_GE(QGuiApplication::screens().size(), 2) << "the e2e display shows two monitors";
        support::resetService();
        tray = std::make_unique<TrayHost>();
        notifications = std::make_unique<TestNotificationServer>(QStringList{"actions", "body"});
        ASSERT_TRUE(notifications->isRegistered()) << "another notification server owns the name on the session bus";
        mainWords = std::make_unique<PaperWindow>(desktop::mainScreen(), kMainWordsArea, kMainWords);
        secondWords = std::make_unique<PaperWindow>(desktop::secondScreen(), kSecondWordsArea, kSecondWords);
        ASSERT_TRUE(desktop::windows(QStringLiteral("^Capture Overlay$")).isEmpty()) << "an overlay of an earlier program is still open";
        ASSERT_NO_FATAL_FAILURE(clearKeyring());
        ASSERT_FALSE(hasKeyringEntry());
    }

    void TearDown() override {
        if (program && program->isRunning()) program->stop();
        if (HasFailure() && program) std::fprintf(stderr, "the program's trace:\n%s\n", program->traceText().c_str());
    }

    // Whether the program's sign-in is in the keyring (items of its schema).
    static bool hasKeyringEntry() {
        QProcess search;
        search.start(QStringLiteral("secret-tool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("xdg:schema"),
                                                     QString::fromUtf8(nuvlo::deployment::applicationID) + ".Secret"});
        if (!search.waitForFinished(20000)) throw std::runtime_error("secret-tool did not finish");
        return !search.readAllStandardOutput().trimmed().isEmpty();
    }

    void startProgram() {
        tray->clear();
        program->markSeen();
        ASSERT_TRUE(program->start());
        ASSERT_TRUE(program->waitForTrace("ready hotkey=grabbed tray=shown")) << "no hotkey or no tray icon";
    }

    void signInWithBrowser() { ASSERT_NO_FATAL_FAILURE(browserSignIn.signIn(QStringLiteral("onboarding-sign-in"))); }

    // Whether a patch of white paper of the words window on `screen` shows the overlay: dimmed
    // by half, or by a twentieth where the pointer rests before a drag.
    static bool dimmed(QScreen* screen, QPoint paper) {
        const QImage patch = desktop::grabArea(screen, QRect(paper, QSize(8, 8)));
        return !patch.isNull() && qGray(patch.pixel(4, 4)) < 250;
    }

    // The hotkey; returns the time until both monitors show the overlay's dimmed picture, watched
    // at a blank spot of the main monitor (by default the words window's paper).
    double openOverlayWithHotkey(std::optional<QPoint> blankSpot = std::nullopt) {
        const QPoint mainPaper = blankSpot.value_or(kMainWordsArea.topLeft() + QPoint(10, 10));
        const QPoint secondPaper = kSecondWordsArea.topLeft() + QPoint(10, 10);
        EXPECT_FALSE(dimmed(desktop::mainScreen(), mainPaper));
        QElapsedTimer timer;
        timer.start();
        desktop::key(QStringLiteral("super+shift+a"));
        bool mainDone = false;
        bool secondDone = false;
        double painted = -1;
        support::waitUntil(
            [&] {
                mainDone = mainDone || dimmed(desktop::mainScreen(), mainPaper);
                secondDone = secondDone || dimmed(desktop::secondScreen(), secondPaper);
                if (mainDone && secondDone) painted = millisecondsOf(timer);
                return mainDone && secondDone;
            },
            10s);
        EXPECT_TRUE(mainDone) << "no overlay on the main monitor";
        EXPECT_TRUE(secondDone) << "no overlay on the second monitor";
        if (!mainDone || !secondDone) {
            desktop::saveScreenshot(desktop::grabScreen(desktop::mainScreen()), QStringLiteral("failed-overlay-main-monitor"));
            desktop::saveScreenshot(desktop::grabScreen(desktop::secondScreen()), QStringLiteral("failed-overlay-second-monitor"));
            std::fprintf(stderr, "visible windows: %s\n", desktop::xdotool({"search", "--onlyvisible", "--name", "."}).toUtf8().constData());
        }
        return painted;
    }

    // The newest notification after `count`, waited for.
    std::optional<nuvlo::platformgui::testing::RecordedNotification> waitForNotification(std::size_t count,
                                                                                        std::chrono::milliseconds timeout = 30s) {
        if (!support::waitUntil([&] { return notifications->notifications().size() > count; }, timeout)) return std::nullopt;
        return notifications->notifications().back();
    }

    // Signs in on a fresh start, as the main road does, waits for everything to load and leaves
    // the welcome page.
    void startSignedIn() {
        startProgram();
        ASSERT_TRUE(program->waitForTrace("window onboarding"));
        ASSERT_NO_FATAL_FAILURE(signInWithBrowser());
        ASSERT_NO_FATAL_FAILURE(closeWelcomePage());
    }

    void closeWelcomePage() { ASSERT_NO_FATAL_FAILURE(browserSignIn.closeWelcomePage()); }

    // Waits until the main monitor shows the words window as it paints itself. A window of the
    // program closed over it (the welcome page, which reaches down to it at a scale of 1.5) leaves
    // its pixels there until this process has repainted the words, and a capture taken before
    // that holds the closed window's pixels, faithfully, over some of the words.
    void waitUntilTheWordsShow() {
        const QImage painted = mainWords->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const bool shown =
            support::waitUntil([&] { return desktop::grabArea(desktop::mainScreen(), kMainWordsArea) == painted; }, 10s);
        if (!shown) desktop::saveScreenshot(desktop::grabScreen(desktop::mainScreen()), QStringLiteral("failed-words-not-shown"));
        ASSERT_TRUE(shown) << "the main monitor does not show the words window as it paints itself";
    }

    // Hotkey, a drag over the words on the main monitor, Enter: the capture is handed over.
    void captureWords() {
        program->markSeen();
        ASSERT_GE(openOverlayWithHotkey(), 0);
        desktop::drag(0, QPoint(60, 890), QPoint(1120, 1050));
        desktop::key(QStringLiteral("Return"));
        ASSERT_TRUE(program->waitForTrace("capture-ended"));
    }

    // The words captured once they show, handed over, posted: `text` is the post's text as the
    // service stores it, reached through the link the notification's click opens.
    void postWordsAndReadThePost(QString& text) {
        const std::size_t before = notifications->notifications().size();
        ASSERT_NO_FATAL_FAILURE(waitUntilTheWordsShow());
        ASSERT_NO_FATAL_FAILURE(captureWords());
        const auto notification = waitForNotification(before);
        ASSERT_TRUE(notification) << "no notification of the capture";
        ASSERT_TRUE(isSuccess(*notification)) << notification->summary.toStdString() << " / " << notification->body.toStdString();
        support::spin(500ms);
        const qsizetype openedBefore = program->opened().size();
        notifications->invokeAction(notification->id, QStringLiteral("default"));
        const std::optional<QString> link = program->waitForOpened(openedBefore);
        ASSERT_TRUE(link) << "the notification's click opened nothing";
        text = textOf(storedPost(QUrl(*link).path().section(QLatin1Char('/'), -1)));
    }

    // The recorded requests of a role whose path starts with `prefix`.
    static int requestsTo(std::string_view role, const QString& method, const QString& prefix = {}) {
        int count = 0;
        for (const QJsonValue& request : support::recordedRequests(role)) {
            const QJsonObject object = request.toObject();
            if (object.value("method").toString() == method && object.value("path").toString().startsWith(prefix)) ++count;
        }
        return count;
    }

    static bool isSuccess(const nuvlo::platformgui::testing::RecordedNotification& notification) {
        return (notification.summary + " " + notification.body).contains(QStringLiteral("Captured successfully!"));
    }
    // A capture that did not go through yet and is kept to be sent by itself.
    static bool isWaiting(const nuvlo::platformgui::testing::RecordedNotification& notification) {
        return (notification.summary + " " + notification.body).contains(QStringLiteral("Capture not sent yet"));
    }
    static bool isFailure(const nuvlo::platformgui::testing::RecordedNotification& notification) {
        return (notification.summary + " " + notification.body).contains(QStringLiteral("Capture failed!"));
    }

    // Opens the settings from the tray menu and shows the page titled `title` (through the
    // sidebar, with the keyboard); the window.
    QString openSettingsPage(const QString& title) {
        tray->click(QStringLiteral("Settings"));
        QStringList settings = waitForWindows(QStringLiteral(" settings$"), 1);
        if (settings.isEmpty()) throw DesktopError("the settings window did not open");
        desktop::focus(settings[0]);
        // Each key is waited for before the title is read and the next one pressed: on a busy
        // machine the program takes the keys later than they are sent, and keys sent ahead
        // would run past the page.
        const auto titleNow = [&] { return desktop::windowTitle(settings[0]); };
        QString shown = titleNow();
        desktop::key(QStringLiteral("Home"));
        for (int poll = 0; poll < 20; ++poll) {  // Home may change nothing: wait until it settles
            support::spin(250ms);
            const QString now = titleNow();
            if (now == shown) break;
            shown = now;
        }
        for (int step = 0; step < 8 && shown != title; ++step) {
            const QString before = shown;
            desktop::key(QStringLiteral("Down"));
            if (!support::waitUntil([&] { return (shown = titleNow()) != before; }, 5s)) break;  // the last page
        }
        if (shown != title) throw DesktopError("the settings show no page " + title.toStdString() + " (at " + shown.toStdString() + ")");
        return settings[0];
    }

    // Picks the "Team captures" channel as the capture destination; its ID.
    QString pickCaptureChannel() {
        const QString settings = openSettingsPage(QStringLiteral("Capture settings"));
        support::spin(500ms);
        desktop::saveScreenshot(desktop::grabWindow(settings), QStringLiteral("capture-settings-before"));
        for (int tab = 0; tab < kTabsToChannelPicker; ++tab) desktop::key(QStringLiteral("Tab"));
        desktop::xdotool({QStringLiteral("type"), QStringLiteral("Team")});
        support::spin(500ms);
        desktop::saveScreenshot(desktop::grabWindow(settings), QStringLiteral("capture-settings"));
        return QStringLiteral("g-team-memory");
    }

    void logoutThroughSettings() {
        const QString settings = openSettingsPage(QStringLiteral("Account settings"));
        support::spin(300ms);
        desktop::saveScreenshot(desktop::grabWindow(settings), QStringLiteral("account-settings"));
        for (int tab = 0; tab < kTabsToLogout; ++tab) desktop::key(QStringLiteral("Tab"));
        support::spin(200ms);
        desktop::saveScreenshot(desktop::grabWindow(settings), QStringLiteral("account-settings-logout-focused"));
        desktop::key(QStringLiteral("space"));
    }

    // The size of the newest picture in the object storage.
    QSize lastUploadedSize() {
        const QJsonArray objects = support::control("storage-objects").toArray();
        if (objects.isEmpty()) return {};
        return browser.fetchPicture(QUrl(QString::fromStdString(support::storedObjectURL(objects.last().toObject())))).size();
    }

    static QJsonObject storedPost(const QString& postID) {
        return support::control("posts/get", {{"nuvloId", postID}}).toObject().value("post").toObject();
    }

    // The text of a post's blocks, a line for each element.
    static QString textOf(const QJsonObject& post) {
        QString text;
        for (const QJsonValue& block : post.value("blocks").toArray()) {
            for (const QJsonValue& element : block.toObject().value("elements").toArray()) text += element.toObject().value("text").toString() + "\n";
        }
        return text;
    }

    // Below where the program's windows open (centred, and the settings at the top left), so
    // nothing of the program covers the words when the screen is frozen.
    const QRect kMainWordsArea{40, 880, 1100, 180};
    const QRect kSecondWordsArea{100, 300, 1000, 180};
    // Keyboard steps from the settings' sidebar to a page's control.
    static constexpr int kTabsToChannelPicker = 5;
    static constexpr int kTabsToRefresh = 3;
    static constexpr int kTabsToLogout = 2;
    std::unique_ptr<TrayHost> tray;
    std::unique_ptr<TestNotificationServer> notifications;
    std::unique_ptr<QWidget> mainWords;
    std::unique_ptr<PaperWindow> secondWords;
    std::unique_ptr<support::ProgramUnderTest> program = std::make_unique<support::ProgramUnderTest>(support::ProgramDesktop{.standInOpener = true});
    BrowserPlayer browser;
    // No window manager runs: the test gives the onboarding the keyboard itself.
    BrowserSignIn browserSignIn{*program, [](const QString& window) { desktop::focus(window); }};
};

TEST_F(MainRoad, ANewUserSignsInCapturesReadsTheReplyAndSignsOut) {
    // First start: nothing kept, so the onboarding shows with the sign-in.
    startProgram();
    ASSERT_TRUE(program->waitForTrace("window onboarding"));
    ASSERT_TRUE(program->waitForTrace(kSignedOutMenu));
    signInWithBrowser();
    EXPECT_TRUE(hasKeyringEntry()) << "the sign-in is kept in the keyring";
    // The welcome page replaces the sign-in in the same window.
    const QStringList onboarding = waitForWindows(QStringLiteral("^Welcome to Nuvlo Capture$"), 1);
    ASSERT_EQ(onboarding.size(), 1);
    support::spin(600ms);  // the welcome page's entrance animation
    desktop::saveScreenshot(desktop::grabWindow(onboarding[0]), QStringLiteral("onboarding-welcome"));
    closeWelcomePage();

    support::spin(1s);
    figures.idleKiB = program->residentKiB();

    // The capture destination, picked in the capture settings (opened from the tray menu).
    const QString channel = pickCaptureChannel();

    // The hotkey opens the overlay on both monitors; what it freezes is the screen as it is.
    const QImage frozenMain = desktop::grabScreen(desktop::mainScreen());
    program->markSeen();
    const double overlay = openOverlayWithHotkey();
    ASSERT_GE(overlay, 0);
    figures.overlayMs.push_back(overlay);
    ASSERT_TRUE(program->waitForTrace("notification DidBeginCaptureProcess"));
    EXPECT_EQ(waitForWindows(QStringLiteral("^Capture Overlay$"), 2).size(), 2u);

    // A region over the words; the selection shows, then Enter sends it.
    const QPoint from(60, 890);
    const QPoint to(1120, 1050);
    desktop::drag(0, from, to);
    support::spin(300ms);
    desktop::saveScreenshot(desktop::grabScreen(desktop::mainScreen()), QStringLiteral("overlay-main-monitor"));
    desktop::saveScreenshot(desktop::grabScreen(desktop::secondScreen()), QStringLiteral("overlay-second-monitor"));
    const std::size_t before = notifications->notifications().size();
    program->markSeen();
    desktop::key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForTrace("capture-ended"));
    const auto notification = waitForNotification(before);
    ASSERT_TRUE(notification) << "no notification of the capture";
    EXPECT_TRUE(isSuccess(*notification)) << notification->summary.toStdString() << " / " << notification->body.toStdString();
    // It comes from the product, grouped under its installed desktop entry, with that entry's icon.
    EXPECT_EQ(notification->appName, QString::fromUtf8(nuvlo::deployment::productName));
    EXPECT_EQ(notification->appIcon, QString::fromUtf8(nuvlo::deployment::applicationID));
    EXPECT_EQ(notification->hints.value(QStringLiteral("desktop-entry")).toString(), QString::fromUtf8(nuvlo::deployment::applicationID));

    // Clicking it (once the user has read it) asks the browser to open the post's link.
    support::spin(500ms);
    const qsizetype openedBefore = program->opened().size();
    notifications->invokeAction(notification->id, QStringLiteral("default"));
    const std::optional<QString> link = program->waitForOpened(openedBefore);
    ASSERT_TRUE(link) << "the notification's click opened nothing";
    const QUrl postURL(*link);
    EXPECT_EQ(postURL.scheme(), QStringLiteral("https"));
    EXPECT_EQ(postURL.host() + ":" + QString::number(postURL.port()), QString::fromStdString(support::serviceHost("web")));
    const QStringList segments = postURL.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    ASSERT_EQ(segments.size(), 2) << link->toStdString();

    // The post exists in the service, with the drawn words and the selected pixels.
    const QJsonObject post = storedPost(segments[1]);
    ASSERT_FALSE(post.isEmpty()) << "no post " << segments[1].toStdString();
    EXPECT_EQ(post.value("workspaceId").toString(), segments[0]);
    EXPECT_EQ(post.value("groupId").toString(), channel) << "the post is in the channel picked in the settings";
    const QString text = textOf(post);
    QUrl imageURL;
    for (const QJsonValue& block : post.value("blocks").toArray()) {
        const QJsonObject object = block.toObject();
        if (object.value("type") == QLatin1String("image")) imageURL = QUrl(object.value("userDefinedValue").toObject().value("url").toString());
    }
    for (const QString& word : kMainWords) EXPECT_TRUE(text.contains(word)) << word.toStdString() << " not in " << text.toStdString();
    ASSERT_TRUE(imageURL.isValid()) << "the post has no image";
    const QImage uploaded = QImage::fromData(browser.fetch(imageURL)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(uploaded.isNull());
    const QRect selected(from, to);
    EXPECT_LE(std::abs(uploaded.width() - selected.width()), 1) << uploaded.width();
    EXPECT_LE(std::abs(uploaded.height() - selected.height()), 1) << uploaded.height();
    EXPECT_EQ(uploaded, frozenMain.copy(QRect(from, uploaded.size()))) << "the uploaded image is not the selected region";

    // The AI session window shows the conversation with the reply.
    const QStringList session = waitForWindows(QStringLiteral("^Nuvlo Capture$"), 1);
    ASSERT_EQ(session.size(), 1) << "no AI session window";
    support::spin(800ms);
    desktop::saveScreenshot(desktop::grabWindow(session[0]), QStringLiteral("ai-session"));

    // Ten captures of the whole main monitor showing a screen of text, each timed from Enter to
    // its notification.
    nuvlo::bench::TextScreenWindow textScreen(desktop::mainScreen());
    support::spin(300ms);
    for (int capture = 0; capture < 10; ++capture) {
        textScreen.bringToFront();  // over the AI session window the last capture opened
        support::spin(300ms);
        program->markSeen();
        // The text screen's page is blank at its bottom right.
        const double overlayMs = openOverlayWithHotkey(QPoint(1800, 1000));
        ASSERT_GE(overlayMs, 0);
        figures.overlayMs.push_back(overlayMs);
        desktop::drag(0, QPoint(0, 0), QPoint(1919, 1079));
        const std::size_t count = notifications->notifications().size();
        QElapsedTimer enter;
        enter.start();
        desktop::key(QStringLiteral("Return"));
        const auto done = waitForNotification(count);
        ASSERT_TRUE(done) << "no notification of capture " << capture + 1;
        figures.enterToNotificationMs.push_back(millisecondsOf(enter));
        EXPECT_TRUE(isSuccess(*done)) << done->summary.toStdString() << " / " << done->body.toStdString();
        // The parts are traced as the notification goes out: a moment for the pipe.
        support::waitUntil([&] { return captureParts(program->traceSinceMark()).contains("total"); }, 5s);
        if (capture > 0) figures.fullCaptureParts.push_back(captureParts(program->traceSinceMark()));
        if (capture == 0) {
            support::spin(3s);
            figures.afterFirstFullKiB = program->residentKiB();
        }
    }
    figures.fullRegion = lastUploadedSize();
    textScreen.hide();
    support::spin(3s);
    figures.afterCapturesKiB = program->residentKiB();

    // Logout from the tray menu (its settings, the account page) closes everything and forgets
    // the sign-in.
    program->markSeen();
    logoutThroughSettings();
    ASSERT_TRUE(program->waitForTrace(kSignedOutMenu)) << "not signed out";
    EXPECT_TRUE(support::waitUntil([] { return desktop::windows(QStringLiteral("^Nuvlo Capture$|settings$")).isEmpty(); }, 10s))
        << "windows of the signed-in user are still open";
    EXPECT_EQ(waitForWindows(QStringLiteral("^Welcome to Nuvlo Capture$"), 1).size(), 1) << "the onboarding offers the sign-in again";
    EXPECT_TRUE(support::waitUntil([] { return !hasKeyringEntry(); }, 10s)) << "the keyring entry was not deleted";
    ASSERT_EQ(program->stop(), 0);

    // A restart after the logout shows the onboarding again.
    startProgram();
    ASSERT_TRUE(program->waitForTrace("window onboarding"));
    ASSERT_TRUE(program->waitForTrace(kSignedOutMenu));
    signInWithBrowser();
    ASSERT_EQ(program->stop(), 0);

    // A restart while signed in goes straight to the tray.
    startProgram();
    ASSERT_TRUE(program->waitForTrace(kSignedInMenu, 30s));
    support::spin(1s);
    EXPECT_FALSE(program->traced("window onboarding")) << "the onboarding showed for a signed-in user";
}

// A capture of 12 x 12 pixels, sent while the storage's public copy of it cannot be fetched yet
// (a new object answers 404 for a while where a content network serves the files): its row in
// the conversation shows the picture the program uploaded, enlarged to the row's box, not an
// empty square.
TEST_F(MainRoad, ATinyCaptureShowsInTheConversationBeforeItsUploadedFileLoads) {
    const QColor colour(200, 40, 170);
    PaperWindow patch(desktop::mainScreen(), QRect(1500, 880, 60, 60), {}, colour);
    startSignedIn();
    support::control("fault", {{"role", "resource"}, {"method", "GET"}, {"path", "/upload/"}, {"count", 1000}, {"status", 404}});
    program->markSeen();
    ASSERT_GE(openOverlayWithHotkey(), 0);
    desktop::drag(0, QPoint(1520, 900), QPoint(1532, 912));
    const std::size_t before = notifications->notifications().size();
    desktop::key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForTrace("capture-ended"));
    const auto notification = waitForNotification(before);
    ASSERT_TRUE(notification) << "no notification of the capture";
    EXPECT_TRUE(isSuccess(*notification)) << notification->summary.toStdString() << " / " << notification->body.toStdString();

    // The sent message (with the uploaded file's address) has replaced the one holding the
    // pixels by now; its row is drawn again from it.
    const QStringList session = waitForWindows(QStringLiteral("^Nuvlo Capture$"), 1);
    ASSERT_EQ(session.size(), 1) << "no AI session window";
    support::spin(2s);
    const QImage shown = desktop::grabWindow(session[0]);
    desktop::saveScreenshot(shown, QStringLiteral("ai-session-tiny-capture"));
    EXPECT_GT(pixelsOf(shown, colour), 200 * 200) << "the capture's row does not show the capture";
}

// A screen of German on an English desktop: the words reach the post as drawn, umlauts and
// sharp s included, not as the English reading's look-alikes.
TEST_F(MainRoad, AGermanScreenIsPostedWithItsOwnLetters) {
    const QStringList germanWords{QStringLiteral("Größe"), QStringLiteral("Änderung"), QStringLiteral("für")};
    mainWords = std::make_unique<PaperWindow>(desktop::mainScreen(), kMainWordsArea, germanWords);
    startSignedIn();
    QString text;
    ASSERT_NO_FATAL_FAILURE(postWordsAndReadThePost(text));
    for (const QString& word : germanWords) EXPECT_TRUE(text.contains(word)) << word.toStdString() << " not in " << text.toStdString();
}

// A selection of a German, a Russian, a Chinese and an English line on a German desktop at 1.5:
// every line reaches the post in its own script, none as another script's look-alikes.
TEST_F(MainRoad, EveryLineOfAMixedScriptSelectionIsPostedInItsOwnScript) {
    const QStringList lines{QStringLiteral("Bitte prüfen Sie die Größe der Änderungen bis Montag."),
                            QStringLiteral("Пожалуйста, проверьте отчёт до пятницы."), QStringLiteral("请把草稿发给设计团队审阅。"),
                            QStringLiteral("Send the draft to the design team before noon.")};
    mainWords = std::make_unique<LinesWindow>(desktop::mainScreen(), kMainWordsArea, lines, 1.5);
    program->setEnvironmentValue(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    program->setEnvironmentValue(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    program->setEnvironmentValue(QStringLiteral("LANGUAGE"), QStringLiteral("de_DE:de"));
    startSignedIn();
    QString text;
    ASSERT_NO_FATAL_FAILURE(postWordsAndReadThePost(text));
    const QStringList posted = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        double closest = 1;
        for (const QString& candidate : posted) {
            closest = std::min(closest, nuvlo::testing::characterErrorRate(line.toStdString(), candidate.trimmed().toStdString()));
        }
        EXPECT_LT(closest, 0.1) << line.toStdString() << " not in " << text.toStdString();
    }
}

TEST_F(MainRoad, AnUploadThatFailsTwiceIsRetriedAndPosted) {
    startSignedIn();
    support::control("storage-fail", {{"count", 2}, {"mode", "error"}, {"status", 503}});
    support::clearRecordedRequests();
    const std::size_t before = notifications->notifications().size();
    captureWords();
    const auto notification = waitForNotification(before);
    ASSERT_TRUE(notification) << "no notification of the capture";
    EXPECT_TRUE(isSuccess(*notification)) << notification->summary.toStdString() << " / " << notification->body.toStdString();
    EXPECT_EQ(requestsTo("resource", "PUT"), 3) << "two refused uploads and the one that was stored";
    EXPECT_EQ(support::control("storage-objects").toArray().size(), 1);
    EXPECT_EQ(notifications->notifications().size(), before + 1) << "one notification: the success";
}

TEST_F(MainRoad, AnAgentThatNeverAnswersKeepsTheCaptureAndSaysItWaits) {
    startSignedIn();
    support::control("agent/silence", {{"count", 1}});
    const std::size_t before = notifications->notifications().size();
    QElapsedTimer waited;
    waited.start();
    captureWords();
    const auto notification = waitForNotification(before, 60s);
    ASSERT_TRUE(notification) << "no notification after the agent fell silent";
    // The capture is kept and tried again by itself, so the user hears that it waits, not that it failed;
    // why it waits (the agent's silence) goes to the log.
    EXPECT_TRUE(isWaiting(*notification)) << notification->summary.toStdString() << " / " << notification->body.toStdString();
    EXPECT_TRUE(notification->body.contains(QStringLiteral("It is kept and will be sent automatically.")))
        << notification->body.toStdString();
    std::fprintf(stderr, "  (the silent agent's notification: %s)\n", notification->body.toUtf8().constData());
    std::fprintf(stderr, "  (the silent agent's capture failed after %.1f s)\n", waited.elapsed() / 1000.0);
    // Nothing lost: the picture is stored and the capture stays in the queue.
    EXPECT_EQ(support::control("storage-objects").toArray().size(), 1);
    const QStringList session = waitForWindows(QStringLiteral("^Nuvlo Capture$"), 1);
    ASSERT_EQ(session.size(), 1) << "no AI session window";
    desktop::saveScreenshot(desktop::grabWindow(session[0]), QStringLiteral("ai-session-agent-silent"));
    // The program still signs nothing out and captures again.
    EXPECT_FALSE(program->traced(kSignedOutMenu));
    const std::size_t failed = notifications->notifications().size();
    captureWords();
    const auto next = waitForNotification(failed);
    ASSERT_TRUE(next);
    EXPECT_TRUE(isSuccess(*next)) << next->summary.toStdString() << " / " << next->body.toStdString();
}

TEST_F(MainRoad, ARevokedSignInSignsOutOnceAndShowsTheOnboarding) {
    startSignedIn();
    ASSERT_TRUE(hasKeyringEntry());
    const QJsonObject revoked = support::control("tokens/revoke", {{"email", kAliceEmail}}).toObject();
    ASSERT_GE(revoked.value("revoked").toInt(), 1);
    program->markSeen();
    // The next request of the session meets the 401: the user refreshes the workspaces in the
    // capture settings.
    openSettingsPage(QStringLiteral("Capture settings"));
    for (int tab = 0; tab < kTabsToRefresh; ++tab) desktop::key(QStringLiteral("Tab"));
    desktop::key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForTrace(kSignedOutMenu, 30s)) << "the revoked sign-in was not signed out";
    EXPECT_EQ(waitForWindows(QStringLiteral("^Welcome to Nuvlo Capture$"), 1).size(), 1) << "the onboarding is shown again";
    // Every request that met the 401 meets the same sign-out: it happens once.
    support::spin(2s);
    EXPECT_EQ(program->countTrace(kSignedOutMenu), 1) << "signed out once";
    EXPECT_EQ(desktop::windows(QStringLiteral("^Welcome to Nuvlo Capture$")).size(), 1) << "one onboarding window";
    EXPECT_FALSE(hasKeyringEntry()) << "the revoked sign-in is gone from the keyring";
}

TEST_F(MainRoad, ANetworkOutageOfTwentySecondsKeepsTheSignInAndTheQueueDrains) {
    // The deployment's websocket timers, shortened so a dead connection is noticed within the run.
    support::control("ws/settings", {{"hello_interval", 5}, {"dead_interval", 15}});
    startSignedIn();
    program->markSeen();
    support::control("outage", {{"seconds", 20}});
    QElapsedTimer outage;
    outage.start();
    // A capture during the outage ends in a notification, never in silence.
    const std::size_t before = notifications->notifications().size();
    captureWords();
    const auto during = waitForNotification(before, 90s);
    ASSERT_TRUE(during) << "no notification of the capture made during the outage";
    EXPECT_TRUE(isSuccess(*during) || isWaiting(*during)) << during->summary.toStdString() << " / " << during->body.toStdString();
    if (isWaiting(*during)) {
        // Said plainly, without the socket's words: kept, and sent later by itself.
        const QString text = during->summary + " " + during->body;
        EXPECT_TRUE(text.contains(QStringLiteral("It is kept and will be sent automatically."))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("127.0.0.1")) || text.contains(QStringLiteral("failed"))) << text.toStdString();
        // The conversation window shows the capture's row waiting, not failed.
        const QStringList session = desktop::windows(QStringLiteral("^Nuvlo Capture$"));
        if (!session.isEmpty()) desktop::saveScreenshot(desktop::grabWindow(session[0]), QStringLiteral("outage-capture-waiting"));
    }
    std::fprintf(stderr, "  (the capture made during the outage: %s after %.1f s)\n",
                 (during->summary + " " + during->body).toUtf8().constData(), outage.elapsed() / 1000.0);
    ASSERT_TRUE(support::waitUntil([&] { return outage.elapsed() > 21000; }, 30s));

    // Both sockets come back by themselves, and the sign-in stays. The workspace websocket's
    // attempts double their waits, each spread by half of itself: after a 20 s outage its next
    // attempt may come up to 48 s after its last failed one (five failures fit in the outage).
    EXPECT_TRUE(support::waitUntil([] { return support::control("agent/connections").toObject().value("count").toInt() >= 1; }, 40s))
        << "the agent socket did not come back";
    EXPECT_TRUE(support::waitUntil(
        [] {
            for (const QJsonValue& connection : support::control("ws/connections").toObject().value("connections").toArray()) {
                if (connection.toObject().value("open").toBool()) return true;
            }
            return false;
        },
        60s))
        << "the workspace websocket did not come back";
    EXPECT_FALSE(program->traced(kSignedOutMenu)) << "an outage is no sign-out";
    EXPECT_TRUE(hasKeyringEntry());

    // The queue goes on: the next capture becomes a post.
    support::spin(500ms);
    const std::size_t after = notifications->notifications().size();
    captureWords();
    const auto next = waitForNotification(after);
    ASSERT_TRUE(next) << "no notification of the capture after the outage";
    EXPECT_TRUE(isSuccess(*next)) << next->summary.toStdString() << " / " << next->body.toStdString();
}

TEST_F(MainRoad, AServerRestartDuringASessionLeavesCapturesPosting) {
    startSignedIn();
    program->markSeen();
    // What a restarting service does to the agent socket: its namespace is ended by the server,
    // then the service is away for a while.
    support::control("agent/restart", {{"awayMs", 2000}});
    EXPECT_TRUE(support::waitUntil([] { return support::control("agent/connections").toObject().value("count").toInt() >= 1; }, 40s))
        << "the agent socket did not come back";
    EXPECT_FALSE(program->traced(kSignedOutMenu)) << "a restart is no sign-out";

    support::spin(500ms);
    const std::size_t before = notifications->notifications().size();
    captureWords();
    const auto next = waitForNotification(before);
    ASSERT_TRUE(next) << "no notification of the capture after the restart";
    EXPECT_TRUE(isSuccess(*next)) << next->summary.toStdString() << " / " << next->body.toStdString();
}

// The capture queue kept on disk, with the real program killed and started again as a crash or
// a power cut would do it.
class KeptCaptures : public MainRoad {
public:
    const QColor kPatch{200, 40, 170};
    const QRect kPatchArea{1500, 880, 60, 60};
    const QPoint kFrom{1510, 890};
    const QPoint kTo{1540, 920};

    QString accountFolder(const char* userID = "u-alice") const {
        return program->stateFolder() + "/nuvlo-capture/queue/a-" +
               QString::fromLatin1(QByteArray(userID).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }
    QStringList keptItems(const char* userID = "u-alice") const {
        return QDir(accountFolder(userID)).entryList({QStringLiteral("*.json")}, QDir::Files);
    }
    QJsonObject keptItem() const {
        const QStringList items = keptItems();
        if (items.isEmpty()) return {};
        QFile file(accountFolder() + "/" + items.first());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    static QJsonArray agentCaptures() { return support::control("agent/captures").toObject().value("captures").toArray(); }

    // Hotkey, a drag over the patch, Enter: handed over to the queue.
    void capturePatch() {
        program->markSeen();
        ASSERT_GE(openOverlayWithHotkey(), 0);
        desktop::drag(0, kFrom, kTo);
        desktop::key(QStringLiteral("Return"));
        ASSERT_TRUE(program->waitForTrace("capture-ended"));
    }

    // The storage and the agent away while three captures are taken: all three wait on disk.
    void takeThreeCapturesWhileTheServiceIsAway() {
        support::control("storage-fail", {{"count", 1000}, {"mode", "error"}, {"status", 503}});
        support::control("agent/restart", {{"awayMs", 600000}});
        for (int capture = 0; capture < 3; ++capture) {
            ASSERT_NO_FATAL_FAILURE(capturePatch());
            support::spin(500ms);
        }
        ASSERT_TRUE(support::waitUntil([&] { return keptItems().size() == 3; }, 20s)) << keptItems().size();
    }

    // The service holds the capture exactly once: one stored picture of the patch, one
    // capture message and one post link answering it.
    void expectPostedOnce(const char* user = "u-alice") {
        EXPECT_TRUE(support::waitUntil([] {
            const QJsonArray captures = agentCaptures();
            return captures.size() == 1 && !captures[0].toObject().value("replies").toArray().isEmpty();
        }, 90s)) << "the capture was not posted";
        support::spin(3s);  // long enough for a second copy to arrive, if one were on its way
        const QJsonArray captures = agentCaptures();
        ASSERT_EQ(captures.size(), 1) << "one capture message";
        const QJsonObject capture = captures[0].toObject();
        EXPECT_EQ(capture.value("user").toString(), QString::fromLatin1(user));
        const QJsonArray replies = capture.value("replies").toArray();
        ASSERT_EQ(replies.size(), 1) << "one reply, so one post";
        EXPECT_TRUE(replies[0].toString().startsWith("[Capture](")) << replies[0].toString().toStdString();
        const QJsonArray objects = support::control("storage-objects").toArray();
        ASSERT_EQ(objects.size(), 1) << "the picture stored once, under one key";
        const QImage stored = browser.fetchPicture(QUrl(QString::fromStdString(support::storedObjectURL(objects[0].toObject()))));
        EXPECT_LE(std::abs(stored.width() - (kTo.x() - kFrom.x())), 1) << stored.width();
        EXPECT_LE(std::abs(stored.height() - (kTo.y() - kFrom.y())), 1) << stored.height();
        EXPECT_EQ(pixelsOf(stored, kPatch), stored.width() * stored.height()) << "the stored picture is the patch";
        EXPECT_TRUE(support::waitUntil([&] { return keptItems().isEmpty(); }, 10s)) << "the posted capture left the disk";
    }
};

// Killed at each stage of a capture and started again: every capture ends posted exactly once,
// with its picture, and without a click.
TEST_F(KeptCaptures, KilledAtEachStageThenRestartedEveryCaptureIsPostedOnce) {
    struct Stage {
        const char* name;
        std::function<void()> arrange;
        std::function<bool(KeptCaptures&)> killNow;
    };
    const std::vector<Stage> stages = {
        {"after the PNG is written",
         [] { support::control("fault", {{"role", "resource"}, {"method", "PUT"}, {"mode", "delay"}, {"delayMs", 20000}, {"count", 1}}); },
         [](KeptCaptures& t) { return !t.keptItem().isEmpty(); }},
        {"during the upload",
         [] { support::control("fault", {{"role", "resource"}, {"method", "PUT"}, {"mode", "delay"}, {"delayMs", 20000}, {"count", 1}}); },
         [](KeptCaptures& t) { return !t.keptItem().isEmpty() && requestsTo("resource", "PUT") >= 1; }},
        {"after the upload, before the send",
         [] { support::control("agent/restart", {{"awayMs", 60000}}); },
         [](KeptCaptures& t) {
             return t.keptItem().value("uploadedURLs").toArray().size() == 1 && support::control("storage-objects").toArray().size() == 1;
         }},
        {"after the send, before the reply",
         [] { support::control("agent/acks", {{"mode", "delay"}, {"delayMs", 30000}, {"count", 1}}); },
         [](KeptCaptures& t) { return t.keptItem().value("sendStarted").toBool() && agentCaptures().size() == 1; }},
    };
    PaperWindow patch(desktop::mainScreen(), kPatchArea, {}, kPatch);
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        support::resetService();
        ASSERT_NO_FATAL_FAILURE(clearKeyring());
        ASSERT_NO_FATAL_FAILURE(startSignedIn());
        support::clearRecordedRequests();
        stage.arrange();
        ASSERT_NO_FATAL_FAILURE(capturePatch());
        ASSERT_TRUE(support::waitUntil([&] { return stage.killNow(*this); }, 30s)) << "the capture never reached the stage";
        ASSERT_EQ(program->kill(), 0);
        const QJsonObject kept = keptItem();
        ASSERT_FALSE(kept.isEmpty()) << "nothing kept on disk";
        std::fprintf(stderr, "  (killed %s: kept at stage %s)\n", stage.name, kept.value("stage").toString().toUtf8().constData());
        support::control("agent/acks", {{"mode", "normal"}});
        support::control("agent/restart", {{"awayMs", 0}});

        ASSERT_NO_FATAL_FAILURE(startProgram());
        ASSERT_NO_FATAL_FAILURE(expectPostedOnce());
        program->stop();
    }
}

TEST_F(KeptCaptures, QueueFilesAreOwnerOnlyGoAfterPostingAndACorruptOneIsSetAside) {
    PaperWindow patch(desktop::mainScreen(), kPatchArea, {}, kPatch);
    // A truncated item of an earlier run waits in the folder.
    ASSERT_TRUE(QDir().mkpath(accountFolder()));
    const QString corrupt = accountFolder() + "/0F3C7E1A-0000-4000-8000-000000000001.json";
    {
        QFile file(corrupt);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"version": 1, "id": "0F3C7E1A-0000-4000-8000-0000)");
    }
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    EXPECT_TRUE(support::waitUntil([&] { return QFile::exists(corrupt + ".set-aside"); }, 10s)) << "the corrupt item was not set aside";
    // The line is written on the queue's own thread and reaches the trace through a pipe.
    EXPECT_TRUE(support::waitUntil([&] { return program->traceText().find("set aside the queued capture") != std::string::npos; }, 5s))
        << "no log line for it";

    support::control("fault", {{"role", "resource"}, {"method", "PUT"}, {"mode", "delay"}, {"delayMs", 5000}, {"count", 1}});
    ASSERT_NO_FATAL_FAILURE(capturePatch());
    ASSERT_TRUE(support::waitUntil([&] { return !keptItems().isEmpty(); }, 10s));
    const auto ownerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
                          QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(accountFolder()).permissions() & everyone, ownerOnlyFolder);
    EXPECT_EQ(QFileInfo(QFileInfo(accountFolder()).path()).permissions() & everyone, ownerOnlyFolder);
    for (const QFileInfo& file : QDir(accountFolder()).entryInfoList({"*.json", "*.png"}, QDir::Files)) {
        EXPECT_EQ(file.permissions() & everyone, QFile::ReadOwner | QFile::WriteOwner) << file.fileName().toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(expectPostedOnce());
}

// The service away while three captures are taken, then back: all three post by themselves.
TEST_F(KeptCaptures, CapturesTakenWhileTheServiceIsAwayPostWhenItIsBack) {
    PaperWindow patch(desktop::mainScreen(), kPatchArea, {}, kPatch);
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_NO_FATAL_FAILURE(takeThreeCapturesWhileTheServiceIsAway());
    support::spin(5s);
    EXPECT_EQ(agentCaptures().size(), 0);
    // Back.
    support::control("storage-fail", {{"clear", true}});
    support::control("agent/restart", {{"awayMs", 0}});
    EXPECT_TRUE(support::waitUntil([&] { return keptItems().isEmpty(); }, 120s)) << keptItems().size() << " captures still wait";
    const QJsonArray captures = agentCaptures();
    EXPECT_EQ(captures.size(), 3);
    for (const QJsonValue& capture : captures) EXPECT_EQ(capture.toObject().value("replies").toArray().size(), 1);
}

// The service comes back from an outage with new secrets: it no longer accepts the session.
// The program signs out at once and asks for the sign-in (instead of retrying a refused token
// and failing each capture on a time-out); the captures wait on disk and post after it.
TEST_F(KeptCaptures, AServiceBackWithNewSecretsAsksForTheSignInAndTheCapturesPostAfterIt) {
    PaperWindow patch(desktop::mainScreen(), kPatchArea, {}, kPatch);
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_NO_FATAL_FAILURE(takeThreeCapturesWhileTheServiceIsAway());
    support::spin(2s);
    ASSERT_FALSE(program->traced(kSignedOutMenu)) << "an outage is no sign-out";

    program->markSeen();
    const std::size_t notificationsAtRestart = notifications->notifications().size();
    QElapsedTimer back;
    back.start();
    const QJsonObject restarted = support::control("restart", {{"seconds", 0}, {"newSecrets", true}}).toObject();
    ASSERT_GE(restarted.value("forgottenTokens").toInt(), 1);
    support::control("storage-fail", {{"clear", true}});
    support::control("agent/restart", {{"awayMs", 0}});
    ASSERT_TRUE(program->waitForTrace(kSignedOutMenu, 5s)) << "the refused session was not signed out within 5 s";
    std::fprintf(stderr, "  (signed out %.2f s after the service came back with new secrets)\n", back.elapsed() / 1000.0);
    EXPECT_EQ(waitForWindows(QStringLiteral("^Welcome to Nuvlo Capture$"), 1).size(), 1) << "the onboarding asks for the sign-in";
    EXPECT_TRUE(support::waitUntil([] { return !hasKeyringEntry(); }, 10s)) << "the refused sign-in is still kept";
    // Signed out once, and the captures wait for the sign-in: none failed meanwhile.
    support::spin(3s);
    EXPECT_EQ(program->countTrace(kSignedOutMenu), 1) << "signed out once";
    EXPECT_EQ(keptItems().size(), 3) << "the captures wait on disk";
    const auto shown = notifications->notifications();
    for (std::size_t index = notificationsAtRestart; index < shown.size(); ++index) {
        EXPECT_FALSE(isFailure(shown[index])) << "a waiting capture failed: " << shown[index].body.toStdString();
    }
    EXPECT_EQ(agentCaptures().size(), 0);

    ASSERT_NO_FATAL_FAILURE(browserSignIn.signIn(QStringLiteral("onboarding-sign-in-after-new-secrets")));
    EXPECT_TRUE(support::waitUntil([&] { return keptItems().isEmpty(); }, 120s)) << keptItems().size() << " captures still wait";
    const QJsonArray captures = agentCaptures();
    EXPECT_EQ(captures.size(), 3);
    for (const QJsonValue& capture : captures) {
        EXPECT_EQ(capture.toObject().value("user").toString(), QStringLiteral("u-alice"));
        EXPECT_EQ(capture.toObject().value("replies").toArray().size(), 1);
    }
}

// A capture waiting under one account is neither sent nor kept in sight under the next one; back
// under the first, it posts.
TEST_F(KeptCaptures, ACaptureOfOneAccountWaitsThroughAnotherAndPostsUnderItsOwn) {
    PaperWindow patch(desktop::mainScreen(), kPatchArea, {}, kPatch);
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    support::control("storage-fail", {{"count", 1000}, {"mode", "error"}, {"status", 503}});
    const std::size_t before = notifications->notifications().size();
    ASSERT_NO_FATAL_FAILURE(capturePatch());
    const auto failed = waitForNotification(before, 60s);
    ASSERT_TRUE(failed) << "no notification of the failed upload";
    EXPECT_TRUE(isWaiting(*failed)) << failed->body.toStdString();
    ASSERT_EQ(keptItems().size(), 1);

    program->markSeen();
    logoutThroughSettings();
    ASSERT_TRUE(program->waitForTrace(kSignedOutMenu)) << "not signed out";
    support::control("storage-fail", {{"clear", true}});
    ASSERT_NO_FATAL_FAILURE(browserSignIn.signIn(QStringLiteral("onboarding-sign-in-bob"), kBobEmail, kBobPassword));
    // Longer than the queue's first wait before it tries again.
    support::spin(12s);
    EXPECT_EQ(agentCaptures().size(), 0) << "a capture of Alice's went out under Bob";
    EXPECT_EQ(support::control("storage-objects").toArray().size(), 0) << "a picture of Alice's was stored under Bob";
    EXPECT_EQ(keptItems("u-alice").size(), 1) << "Alice's capture still waits";
    EXPECT_EQ(keptItems("u-bob").size(), 0);

    program->markSeen();
    logoutThroughSettings();
    ASSERT_TRUE(program->waitForTrace(kSignedOutMenu)) << "Bob not signed out";
    ASSERT_NO_FATAL_FAILURE(browserSignIn.signIn(QStringLiteral("onboarding-sign-in-again")));
    ASSERT_NO_FATAL_FAILURE(expectPostedOnce("u-alice"));
}

}  // namespace
