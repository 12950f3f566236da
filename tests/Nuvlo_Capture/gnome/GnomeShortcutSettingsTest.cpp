// The General settings page in the headless GNOME session (scripts/lib/services.sh start_gnome)
// with GNOME's own shortcut settings behind it: what the page adds and removes is read back with
// GNOME's settings tool, and the user's own custom shortcuts stay as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Shell/PermissionStore.h"
#include "Nuvlo_Capture/Shell/ShellDelegate.h"
#include "Nuvlo_Capture/Shell/ShellWindows.h"
#include "Nuvlo_Capture/Windows/GeneralSettingsView.h"
#include "Nuvlo_Capture/Windows/HotkeyRecorderDialog.h"
#include "Nuvlo_Capture/support/WindowsTestSupport.h"
#include "Platform/Runtime/UserDefaults.h"
#include "PlatformGui/PlatformServices.h"

namespace {

using namespace nuvlo::capture;
using namespace nuvlo::capture::testing;

const QString kList = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString kEntry = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:");
const QString kOurs = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/nuvlo-capture/");
const QString kUsers = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");

// GNOME's settings tool; its output without the line end. A tool that fails fails the test.
QString gsettings(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("gsettings"), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "gsettings " << arguments.join(' ').toStdString() << ": " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString entryValue(const QString& path, const QString& key) { return gsettings({"get", kEntry + path, key}); }

class GnomeShortcutSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME")) << "the test needs the GNOME session (start_gnome)";
        ASSERT_TRUE(desktop->isAvailable()) << "the loader did not pick GNOME's shortcut settings";
        // A shortcut of the user's own, which nothing of ours may change.
        gsettings({"set", kEntry + kUsers, "name", "Terminal"});
        gsettings({"set", kEntry + kUsers, "command", "gnome-terminal"});
        gsettings({"set", kEntry + kUsers, "binding", "<Control><Alt>t"});
        gsettings({"set", kList, "custom-keybindings", "['" + kUsers + "']"});
        // GNOME on Wayland: no global hotkey for programs, the desktop runs the command.
        hotkey.shortcutCommand = QStringLiteral("nuvlo-capture --capture");
        delegate.launch(nullptr);
        view = std::make_unique<GeneralSettingsView>(GeneralSettingsView::Dependencies{settings, delegate, nullptr, telemetry, entry});
        view->resize(520, 420);
        view->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        view.reset();
        gsettings({"reset", kList, "custom-keybindings"});
        for (const char* key : {"name", "command", "binding"}) {
            gsettings({"reset", kEntry + kUsers, key});
            gsettings({"reset", kEntry + kOurs, key});
        }
    }

    QPushButton* button(const char* name) const { return view->findChild<QPushButton*>(name); }
    void click(const char* name) {
        QTest::mouseClick(button(name), Qt::LeftButton);
        QApplication::processEvents();
    }
    void expectUsersShortcutKept() {
        EXPECT_EQ(entryValue(kUsers, "name"), "'Terminal'");
        EXPECT_EQ(entryValue(kUsers, "command"), "'gnome-terminal'");
        EXPECT_EQ(entryValue(kUsers, "binding"), "'<Control><Alt>t'");
    }
    void expectNoEntryOfOurs() {
        EXPECT_EQ(gsettings({"get", kList, "custom-keybindings"}), "['" + kUsers + "']");
        EXPECT_EQ(entryValue(kOurs, "command"), "''");
        EXPECT_EQ(entryValue(kOurs, "binding"), "''");
        EXPECT_TRUE(button("AddDesktopShortcutButton")->isVisible());
        EXPECT_FALSE(button("RemoveDesktopShortcutButton")->isVisible());
    }
    void saveScreenshot(const QString& name) {
        const QString folder = QStringLiteral(NUVLO_BUILD_DIR "/screenshots/Nuvlo_Capture-gnome");
        QDir().mkpath(folder);
        view->grab().save(folder + '/' + name + ".png");
    }

    QTemporaryDir folder;
    nuvlo::platform::UserDefaults defaults{folder.path().toStdString()};
    AppSettings settings{defaults};
    RecordingHotkey hotkey;
    nuvlo::platformgui::PlatformServices services = nuvlo::platformgui::loadPlatformServices();
    nuvlo::platformgui::DesktopShortcutSettings* desktop = services.desktopShortcuts.get();
    PermissionStore permissions{{[] { return true; }, {}}};
    IdleWindows windows;
    RecordingTelemetry telemetry;
    ShellDelegate delegate{[this] {
        ShellDelegate::Dependencies dependencies{settings, hotkey, permissions, windows, telemetry, "app.nuvlo.test", {}, {}, {}, {}, {}, {}};
        dependencies.desktopShortcuts = desktop;
        return dependencies;
    }()};
    nuvlo::platform::DesktopEntry entry{"app.nuvlo.CaptureTest", "Nuvlo Capture", "/usr/bin/nuvlo-capture", {}};
    std::unique_ptr<GeneralSettingsView> view;
};

TEST_F(GnomeShortcutSettingsTest, AddingAndRemovingTheShortcutChangesGnomesSettingsAndOnlyOurEntry) {
    expectNoEntryOfOurs();
    saveScreenshot("general-offer");

    click("AddDesktopShortcutButton");
    EXPECT_EQ(gsettings({"get", kList, "custom-keybindings"}), "['" + kUsers + "', '" + kOurs + "']");
    EXPECT_EQ(entryValue(kOurs, "name"), "'Nuvlo Capture'");
    EXPECT_EQ(entryValue(kOurs, "command"), "'nuvlo-capture --capture'");
    EXPECT_EQ(entryValue(kOurs, "binding"), "'<Shift><Super>a'");  // the default Super+Shift+A
    EXPECT_TRUE(button("RemoveDesktopShortcutButton")->isVisible());
    EXPECT_FALSE(button("AddDesktopShortcutButton")->isVisible());
    EXPECT_FALSE(view->findChild<QLabel*>("DesktopShortcutProblem")->isVisible());
    saveScreenshot("general-added");
    expectUsersShortcutKept();

    // A new key in the recorder: the entry for the old one goes, and the page offers the new one.
    QTest::mouseClick(button("CustomizeHotkeyButton"), Qt::LeftButton);
    QApplication::processEvents();
    HotkeyRecorderDialog* recorder = view->recorder();
    ASSERT_NE(recorder, nullptr);
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    QTest::mouseClick(recorder->findChild<QPushButton*>("ApplyButton"), Qt::LeftButton);
    QApplication::processEvents();
    expectNoEntryOfOurs();
    expectUsersShortcutKept();

    click("AddDesktopShortcutButton");
    EXPECT_EQ(entryValue(kOurs, "binding"), "'<Control><Alt>k'");
    click("RemoveDesktopShortcutButton");
    expectNoEntryOfOurs();
    expectUsersShortcutKept();
}

}  // namespace
