#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Shell/PermissionStore.h"
#include "Nuvlo_Capture/Shell/ShellDelegate.h"
#include "Nuvlo_Capture/Shell/ShellWindows.h"
#include "Nuvlo_Capture/Updates/UpdateChecker.h"
#include "Nuvlo_Capture/Windows/GeneralSettingsView.h"
#include "Nuvlo_Capture/Windows/HotkeyRecorderDialog.h"
#include "Nuvlo_Capture/support/WindowsTestSupport.h"
#include "OrvaneUI/Buttons/ToggleButton.h"
#include "Platform/DesktopEntry/AutostartEntry.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Platform/Updates/UpdateFeedSource.h"
#include "Platform/Updates/UpdateError.h"
#include "PlatformGui/PlatformGuiError.h"

namespace {

using namespace nuvlo::capture;
using namespace nuvlo::capture::testing;
using nuvlo::platformgui::HotkeyChord;

class NoFeed final : public nuvlo::platform::UpdateFeedSource {
public:
    QCoro::Task<QByteArray> fetch(QUrl) override { co_return QByteArray(); }
};

// The page over a shell delegate whose hotkey service records what it holds; the autostart
// folder is a temporary XDG configuration folder.
class GeneralSettingsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
        delegate.launch(nullptr);
        makeView();
    }

    void makeView() {
        view = std::make_unique<GeneralSettingsView>(GeneralSettingsView::Dependencies{
            settings, delegate, checker.get(), telemetry, entry, [] { return std::vector<std::string>{"eng", "deu", "chi_sim", "osd"}; }});
        view->resize(480, 480);
        view->show();
        QApplication::processEvents();
    }

    void TearDown() override {
        view.reset();
        qunsetenv("XDG_CONFIG_HOME");
    }

    QString autostartFile() const { return nuvlo::platform::autostartEntryPath(entry.applicationID); }
    void flipLaunchAtLogin() {
        auto* control = view->findChild<orvane::ui::ToggleButton*>("LaunchAtLoginToggle")->control();
        QTest::mouseClick(control, Qt::LeftButton);
        QApplication::processEvents();
    }
    HotkeyRecorderDialog* openRecorder() {
        QTest::mouseClick(view->findChild<QPushButton*>("CustomizeHotkeyButton"), Qt::LeftButton);
        QApplication::processEvents();
        return view->recorder();
    }
    QString shownHotkey() const { return view->findChild<QLabel*>("CaptureHotkeyText")->text(); }

    QTemporaryDir configHome;
    QTemporaryDir folder;
    nuvlo::platform::UserDefaults defaults{folder.path().toStdString()};
    AppSettings settings{defaults};
    RecordingHotkey hotkey;
    PermissionStore permissions{{[] { return true; }, {}}};
    IdleWindows windows;
    RecordingTelemetry telemetry;
    ShellDelegate delegate{{settings, hotkey, permissions, windows, telemetry, "app.nuvlo.test", {}, {}, {}, {}, {}, {}}};
    nuvlo::runtime::ManualClock clock;
    NoFeed feed;
    std::unique_ptr<UpdateChecker> checker = std::make_unique<UpdateChecker>(UpdateCheckerConfiguration{}, clock, feed,
                                                                             [](const QUrl&) { return true; });
    nuvlo::platform::DesktopEntry entry{"app.nuvlo.CaptureTest", "Nuvlo Capture", "/usr/bin/nuvlo-capture", {}};
    std::unique_ptr<GeneralSettingsView> view;
};

TEST_F(GeneralSettingsViewTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry) {
    EXPECT_FALSE(view->launchAtLogin());
    flipLaunchAtLogin();
    EXPECT_TRUE(QFile::exists(autostartFile()));
    EXPECT_TRUE(view->launchAtLogin());
    QFile written(autostartFile());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("Exec=/usr/bin/nuvlo-capture"));
    flipLaunchAtLogin();
    EXPECT_FALSE(QFile::exists(autostartFile()));
    EXPECT_FALSE(view->launchAtLogin());
    EXPECT_EQ(telemetry.events, (std::vector<std::string>{R"(TOGGLE_AUTO_LAUNCH {"username":"unknown","isAutoLaunch":true})",
                                                         R"(TOGGLE_AUTO_LAUNCH {"username":"unknown","isAutoLaunch":false})"}));
}

TEST_F(GeneralSettingsViewTest, ThePageShowsWhatTheAutostartFolderHolds) {
    nuvlo::platform::setLaunchAtLogin(entry, true);
    view->hide();
    view->show();
    QApplication::processEvents();
    EXPECT_TRUE(view->launchAtLogin());
    EXPECT_TRUE(telemetry.events.empty());
}

TEST_F(GeneralSettingsViewTest, AnEntryThatCannotBeWrittenLeavesTheSwitchOff) {
    // The configuration "folder" is a file: nothing can be written under it.
    QFile blocker(configHome.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_CONFIG_HOME", (configHome.path() + "/blocked").toUtf8());
    flipLaunchAtLogin();
    EXPECT_FALSE(view->launchAtLogin());
    EXPECT_FALSE(view->findChild<orvane::ui::ToggleButton*>("LaunchAtLoginToggle")->localIsOn());
    EXPECT_EQ(telemetry.events.size(), 1u);
}

TEST_F(GeneralSettingsViewTest, AnAppliedHotkeyIsStoredAndGrabbed) {
    EXPECT_EQ(shownHotkey(), QStringLiteral("Super+Shift+A"));
    HotkeyRecorderDialog* recorder = openRecorder();
    ASSERT_NE(recorder, nullptr);
    EXPECT_TRUE(recorder->isVisible());
    EXPECT_EQ(hotkey.grabbed, std::nullopt);  // paused while recording

    // Keys that close other dialogs are recorded here instead, and keys the grab cannot use are refused.
    QTest::keyClick(recorder, Qt::Key_Escape);
    EXPECT_TRUE(recorder->isVisible());
    EXPECT_FALSE(recorder->problemText().isEmpty());
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(recorder->problemText().isEmpty());
    EXPECT_EQ(recorder->findChild<QLabel*>("HotkeyCharacter")->text(), "Ctrl+Alt+K");
    QTest::mouseClick(recorder->findChild<QPushButton*>("ApplyButton"), Qt::LeftButton);
    QApplication::processEvents();

    EXPECT_FALSE(recorder->isVisible());
    EXPECT_EQ(settings.captureHotkey().rawValue(), "786432__k");
    EXPECT_EQ(hotkey.grabbed, (HotkeyChord{'k', Qt::ControlModifier | Qt::AltModifier}));
    EXPECT_EQ(shownHotkey(), QStringLiteral("Ctrl+Alt+K"));
    EXPECT_EQ(telemetry.events.back(), "CHANGE_CAPTURE_HOTKEY {\"username\":\"unknown\",\"newHotKey\":\"Ctrl+Alt+K\"}");
}

TEST_F(GeneralSettingsViewTest, CancelKeepsTheHotkeyAndGrabsItAgain) {
    HotkeyRecorderDialog* recorder = openRecorder();
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    QTest::mouseClick(recorder->findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
    EXPECT_EQ(settings.captureHotkey().rawValue(), HotkeyValue::defaultCaptureHotkey().rawValue());
    EXPECT_EQ(hotkey.grabbed, (HotkeyChord{'a', Qt::MetaModifier | Qt::ShiftModifier}));
    EXPECT_EQ(shownHotkey(), QStringLiteral("Super+Shift+A"));

    // Apply without a key stores the hotkey held when recording began.
    recorder = openRecorder();
    QTest::mouseClick(recorder->findChild<QPushButton*>("ApplyButton"), Qt::LeftButton);
    EXPECT_EQ(settings.captureHotkey().rawValue(), HotkeyValue::defaultCaptureHotkey().rawValue());
    EXPECT_EQ(hotkey.grabbed, (HotkeyChord{'a', Qt::MetaModifier | Qt::ShiftModifier}));
}

TEST_F(GeneralSettingsViewTest, CheckNowFollowsTheChecker) {
    auto* checkNow = view->findChild<QPushButton*>("CheckForUpdatesButton");
    ASSERT_NE(checkNow, nullptr);
    EXPECT_EQ(checkNow->isEnabled(), checker->canCheckForUpdates.get());
    checker->canCheckForUpdates.set(!checker->canCheckForUpdates.get());
    QApplication::processEvents();
    checkNow = view->findChild<QPushButton*>("CheckForUpdatesButton");
    EXPECT_EQ(checkNow->isEnabled(), checker->canCheckForUpdates.get());

    checker->shouldReinstallToUpdate.set(true);
    QApplication::processEvents();
    EXPECT_NE(view->findChild<QPushButton*>("GoToDownloadButton"), nullptr);
}

}  // namespace

// A feed that answers with the text it is given, or fails when there is none.
class OneFeed final : public nuvlo::platform::UpdateFeedSource {
public:
    std::optional<std::string> xml;
    QCoro::Task<QByteArray> fetch(QUrl) override {
        if (!xml) throw nuvlo::platform::UpdateError(nuvlo::platform::UpdateError::Kind::network, "connection <b>refused</b>");
        co_return QByteArray::fromStdString(*xml);
    }
};

TEST_F(GeneralSettingsViewTest, CheckNowAnswersOnThePageAndOpensNothingByItself) {
    struct Case {
        const char* name;
        std::optional<std::string> version;  // of the feed's entry; none: the feed cannot be read
        QString answer;
        bool offersDownload;
    };
    const Case cases[] = {
        {"newer", "2.0", "Version 2.0 is available.", true},
        {"same", "1.0", "You're up to date.", false},
        {"unreachable", std::nullopt, "Couldn't check for updates: connection <b>refused</b>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneFeed source;
        if (c.version) {
            source.xml = "<rss xmlns:appcast=\"urn:nuvlo:appcast\"><channel><item><link>https://example.com/release</link>"
                         "<appcast:version>" + *c.version + "</appcast:version></item></channel></rss>";
        }
        UpdateCheckerConfiguration configuration;
        configuration.updater.feedURL = QUrl("https://updates.example.com/appcast.xml");
        configuration.updater.currentVersion = "1.0";
        std::vector<QUrl> opened;
        UpdateChecker updates(configuration, clock, source, [&](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        GeneralSettingsView page(GeneralSettingsView::Dependencies{settings, delegate, &updates, telemetry, entry});
        page.show();
        QApplication::processEvents();
        EXPECT_EQ(page.findChild<QLabel*>("UpdateAnswer"), nullptr);
        auto* checkNow = page.findChild<QPushButton*>("CheckForUpdatesButton");
        ASSERT_TRUE(checkNow && checkNow->isEnabled());
        QTest::mouseClick(checkNow, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.findChild<QLabel*>("UpdateAnswer") != nullptr; }, 2000));
        auto* answer = page.findChild<QLabel*>("UpdateAnswer");
        EXPECT_EQ(answer->text(), c.answer);
        EXPECT_EQ(answer->textFormat(), Qt::PlainText);
        EXPECT_TRUE(opened.empty()) << "the page answers; the browser opens only when the user asks";
        auto* download = page.findChild<QPushButton*>("DownloadUpdateButton");
        EXPECT_EQ(download != nullptr, c.offersDownload);
        if (download) {
            QTest::mouseClick(download, Qt::LeftButton);
            EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://example.com/release")});
        }
    }
}

TEST_F(GeneralSettingsViewTest, ASessionWithoutGlobalHotkeysShowsTheCommandToBind) {
    EXPECT_EQ(view->findChild<QLabel*>("DesktopShortcutCommandText"), nullptr) << "the hotkey is grabbed here";

    hotkey.shortcutCommand = "nuvlo-capture --capture";
    GeneralSettingsView page(GeneralSettingsView::Dependencies{settings, delegate, checker.get(), telemetry, entry});
    const auto* howTo = page.findChild<QLabel*>("DesktopShortcutCommandText");
    ASSERT_NE(howTo, nullptr);
    EXPECT_TRUE(howTo->text().endsWith("\nnuvlo-capture --capture")) << howTo->text().toStdString();
    EXPECT_EQ(howTo->textFormat(), Qt::PlainText);
}

namespace {

// A desktop's shortcut settings kept in memory; `lockedWith` makes every change fail so.
class MemoryDesktopShortcuts final : public nuvlo::platformgui::DesktopShortcutSettings {
public:
    std::optional<HotkeyChord> entry;
    std::optional<std::string> lockedWith;
    QString desktopName() const override { return QStringLiteral("GNOME"); }
    bool hasEntry() const override { return entry.has_value(); }
    void add(const HotkeyChord& chord, const QString&) override {
        failIfLocked();
        entry = chord;
    }
    void remove() override {
        failIfLocked();
        entry.reset();
    }

private:
    void failIfLocked() const {
        if (lockedWith) throw nuvlo::platformgui::PlatformGuiError(nuvlo::platformgui::PlatformGuiError::Code::serviceUnavailable, *lockedWith);
    }
};

}  // namespace

// Where the desktop keeps shortcut settings of its own, the page offers the hotkey there; a
// change the desktop refuses shows its reason and leaves the offer as it was.
TEST_F(GeneralSettingsViewTest, TheDesktopsShortcutSettingsTakeTheHotkeyOrSayWhyNot) {
    MemoryDesktopShortcuts desktop;
    hotkey.shortcutCommand = QStringLiteral("nuvlo-capture --capture");
    ShellDelegate::Dependencies dependencies{settings, hotkey, permissions, windows, telemetry, "app.nuvlo.test", {}, {}, {}, {}, {}, {}};
    dependencies.desktopShortcuts = &desktop;
    ShellDelegate gnomeDelegate(std::move(dependencies));
    GeneralSettingsView page(GeneralSettingsView::Dependencies{settings, gnomeDelegate, nullptr, telemetry, entry});
    page.show();
    QApplication::processEvents();
    auto* add = page.findChild<QPushButton*>("AddDesktopShortcutButton");
    auto* remove = page.findChild<QPushButton*>("RemoveDesktopShortcutButton");
    auto* problem = page.findChild<QLabel*>("DesktopShortcutProblem");
    ASSERT_TRUE(add && remove && problem);
    EXPECT_EQ(page.findChild<QLabel*>("DesktopShortcutCommandText"), nullptr) << "the offer replaces the how-to";
    EXPECT_TRUE(add->isVisible());

    desktop.lockedWith = "GNOME's list of custom shortcuts cannot be changed (it is locked)";
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_FALSE(desktop.entry);
    EXPECT_TRUE(add->isVisible());
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text().toStdString(), *desktop.lockedWith);

    desktop.lockedWith.reset();
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(desktop.entry, (HotkeyChord{'a', Qt::MetaModifier | Qt::ShiftModifier}));
    EXPECT_FALSE(problem->isVisible());
    EXPECT_TRUE(remove->isVisible());
    EXPECT_FALSE(add->isVisible());
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_FALSE(desktop.entry);
    EXPECT_TRUE(add->isVisible());
}

namespace {

// The recognition row: detection unless the user pins languages; a pin is stored in the user
// defaults, holds for the next page, names the package of a language not installed, and never
// stores text that is no language code. Emptied, the page goes back to detection.
TEST_F(GeneralSettingsViewTest, RecognitionLanguagesAreDetectedUnlessPinned) {
    auto* edit = view->findChild<QLineEdit*>("RecognitionLanguagesEdit");
    auto* inUse = view->findChild<QLabel*>("RecognitionLanguagesInUse");
    ASSERT_TRUE(edit && inUse);
    EXPECT_EQ(edit->text(), "");
    // The tests run on an English desktop.
    const char* detected = "Captures are read in English, and their lines in other scripts or languages in the installed ones that fit: German and Chinese (Simplified).";
    EXPECT_EQ(inUse->text().toStdString(), detected);

    struct Case {
        const char* typed;
        const char* stored;  // nullptr: no pin stored
        const char* shown;
    };
    for (const Case& c : std::vector<Case>{
             {"DEU, eng", "deu+eng", "Every capture is read in German and English."},
             {"deu+chi_tra ../../etc/x", "deu+chi_tra",
              "Every capture is read in German. Not installed: Chinese (Traditional) (install tesseract-ocr-chi-tra)."},
             {"  ", nullptr, detected},
         }) {
        view->pinRecognitionLanguages(QString::fromUtf8(c.typed));
        EXPECT_EQ(defaults.string("recognitionLanguages"), c.stored ? std::optional<std::string>(c.stored) : std::nullopt)
            << c.typed;
        EXPECT_EQ(inUse->text().toStdString(), c.shown) << c.typed;
    }

    // Typed into the field: the pin holds for the page made next.
    edit->setFocus();
    QTest::keyClicks(edit, "eng+deu");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(settings.pinnedRecognitionLanguages(), (std::vector<std::string>{"eng", "deu"}));
    makeView();
    QApplication::processEvents();
    EXPECT_EQ(view->findChild<QLineEdit*>("RecognitionLanguagesEdit")->text(), "eng+deu");
    inUse = view->findChild<QLabel*>("RecognitionLanguagesInUse");
    EXPECT_EQ(inUse->text(), "Every capture is read in English and German.");

    // Without a list given, the installed data is listed off the main thread and shown when
    // listed (by the text recognition module): English at least, which the program depends on.
    GeneralSettingsView::Dependencies listing{settings, delegate, checker.get(), telemetry, entry};
    listing.recognitionModuleFolder = QStringLiteral(NUVLO_MODULE_BUILD_DIR);
    view = std::make_unique<GeneralSettingsView>(std::move(listing));
    settings.setPinnedRecognitionLanguages({});
    view->show();
    inUse = view->findChild<QLabel*>("RecognitionLanguagesInUse");
    EXPECT_TRUE(QTest::qWaitFor([&] { return inUse->text().startsWith("Captures are read in English"); }, 10000))
        << inUse->text().toStdString();
    settings.setPinnedRecognitionLanguages({"eng", "deu"});
    makeView();
    inUse = view->findChild<QLabel*>("RecognitionLanguagesInUse");

    saveScreenshot(view.get(), "GeneralSettingsRecognitionLanguages");
    // The footnote is drawn: its rectangle holds text-coloured pixels, not only the background.
    const QImage shot = view->grab().toImage();
    const qreal scale = shot.devicePixelRatio();
    const QRect footnote(inUse->mapTo(view.get(), QPoint(0, 0)) * scale, inUse->size() * scale);
    ASSERT_TRUE(shot.rect().contains(footnote));
    const QColor background = shot.pixelColor(footnote.topLeft());
    int ink = 0;
    for (int y = footnote.top(); y <= footnote.bottom(); ++y) {
        for (int x = footnote.left(); x <= footnote.right(); ++x) {
            if (std::abs(shot.pixelColor(x, y).lightness() - background.lightness()) > 60) ++ink;
        }
    }
    EXPECT_GT(ink, 50);
}

}  // namespace
