#pragma once

// The General page: launching at login (an XDG autostart entry), the text recognition's
// languages (detected per capture unless the user pins a list), the global capture hotkey with
// its recorder (where the desktop lets no program hold it but keeps shortcut settings of its own,
// an offer to add the hotkey there, or to remove it), and the update settings. The hotkey is paused while the recorder is open and
// grabbed again when it is applied or cancelled; launch at login is read from the autostart
// folder every time the page is shown.

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "NuvloRuntime/Published.h"
#include "Platform/DesktopEntry/DesktopEntry.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane::ui {
class ToggleButton;
}

namespace nuvlo::capture {

class AppSettings;
class FormSection;
struct UpdateNotice;
class HotkeyRecorderDialog;
class ShellDelegate;
class ShellTelemetry;
class UpdateChecker;

class GeneralSettingsView : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        AppSettings& settings;
        ShellDelegate& shellDelegate;
        // Null: the deployment names no update feed, and the page shows no updates section.
        UpdateChecker* updateChecker;
        ShellTelemetry& telemetry;
        // The program's entry; its ID names the autostart file.
        platform::DesktopEntry launchEntry;
        // The Tesseract codes of the installed language data; the installed data itself when
        // null.
        std::function<std::vector<std::string>()> installedLanguages;
        // Where the text recognition module that lists the installed data is loaded from; the
        // program's module folder when empty.
        QString recognitionModuleFolder;
    };

    explicit GeneralSettingsView(Dependencies dependencies, QWidget* parent = nullptr);
    ~GeneralSettingsView() override;

    bool launchAtLogin() const noexcept { return launchAtLogin_; }
    void readLaunchAtLoginStatus();
    void toggleLaunchAtLogin(bool enabled);

    // Opens the recorder (the hotkey stops working meanwhile).
    void beginHotkeyChange();
    HotkeyRecorderDialog* recorder() const;
    // Adds the hotkey to the desktop's shortcut settings, or removes it; a failure shows on the
    // page.
    void addDesktopShortcut();
    void removeDesktopShortcut();
    void checkForUpdatesNow();
    // Pins the recognition to the codes in `text` (separated by '+', ',' or spaces); empty text
    // goes back to detection.
    void pinRecognitionLanguages(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addUpdateAnswer(FormSection& section, const UpdateNotice& notice);
    void finishHotkeyChange(bool applied);
    void rebuildUpdates();
    void showDesktopShortcut(const QString& problem = {});
    void showRecognitionLanguages();

    Dependencies deps_;
    bool launchAtLogin_ = false;
    orvane::ui::ToggleButton* launchToggle_ = nullptr;
    QLabel* hotkeyText_ = nullptr;
    QLineEdit* languagesEdit_ = nullptr;
    QLabel* languagesInUse_ = nullptr;
    std::vector<std::string> installedLanguages_;
    QWidget* updates_ = nullptr;
    HotkeyRecorderDialog* recorder_ = nullptr;
    QLabel* desktopShortcutText_ = nullptr;
    QPushButton* addDesktopShortcut_ = nullptr;
    QPushButton* removeDesktopShortcut_ = nullptr;
    QLabel* desktopShortcutProblem_ = nullptr;
    runtime::Subscription updatesSubscription_;
    bool updateAnswerWanted_ = false;  // "Check for updates now" was pressed: its answer shows
};

}  // namespace nuvlo::capture
