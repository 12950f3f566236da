#include "Nuvlo_Capture/Windows/GeneralSettingsView.h"

#include <QCheckBox>
#include <QFutureWatcher>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "Nuvlo_Capture/Recognition/TextRecognizer.h"
#include "Nuvlo_Capture/Recognition/TextRecognizerModule.h"
#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Shell/ShellDelegate.h"
#include "Nuvlo_Capture/Shell/ShellTelemetry.h"
#include "Nuvlo_Capture/Updates/UpdateChecker.h"
#include "Nuvlo_Capture/Windows/HotkeyRecorderDialog.h"
#include "Nuvlo_Capture/Windows/SettingsForm.h"
#include "NuvloRuntime/Logging.h"
#include "OrvaneUI/Buttons/ToggleButton.h"
#include "PlatformGui/PlatformGuiError.h"
#include "Platform/DesktopEntry/AutostartEntry.h"
#include "Platform/DesktopEntry/DesktopEntryError.h"

namespace nuvlo::capture {

GeneralSettingsView::GeneralSettingsView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), deps_(std::move(dependencies)) {
    setObjectName(QStringLiteral("GeneralSettingsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    auto* main = new FormSection(this);
    QLabel* launchText = makeText(QStringLiteral("Launch at login"));
    launchToggle_ = new orvane::ui::ToggleButton(launchAtLogin_, [this] { toggleLaunchAtLogin(!launchAtLogin_); }, nullptr);
    launchToggle_->setObjectName(QStringLiteral("LaunchAtLoginToggle"));
    main->addRow(makeTrailingRow(launchText, launchToggle_));

    hotkeyText_ = makeText(QString(), TextStyle::body, true);
    hotkeyText_->setObjectName(QStringLiteral("CaptureHotkeyText"));
    auto* customize = new QPushButton(QStringLiteral("Customize"));
    customize->setObjectName(QStringLiteral("CustomizeHotkeyButton"));
    connect(customize, &QPushButton::clicked, this, [this] { beginHotkeyChange(); });
    auto* hotkeyRow = makeTrailingRow(makeText(QStringLiteral("Capture Hotkey")), hotkeyText_);
    hotkeyRow->layout()->addWidget(customize);
    main->addRow(hotkeyRow);
    const QString shortcutCommand = deps_.shellDelegate.desktopShortcutCommand();
    if (!shortcutCommand.isEmpty() && deps_.shellDelegate.desktopShortcutSettings()) {
        // This session lets no program grab keys, but its desktop takes a shortcut of ours.
        desktopShortcutText_ = makeText(QString(), TextStyle::footnote, true);
        desktopShortcutText_->setObjectName(QStringLiteral("DesktopShortcutText"));
        desktopShortcutText_->setWordWrap(true);
        addDesktopShortcut_ = new QPushButton(QStringLiteral("Add to %1").arg(deps_.shellDelegate.desktopShortcutSettings()->desktopName()));
        addDesktopShortcut_->setObjectName(QStringLiteral("AddDesktopShortcutButton"));
        connect(addDesktopShortcut_, &QPushButton::clicked, this, [this] { addDesktopShortcut(); });
        removeDesktopShortcut_ = new QPushButton(QStringLiteral("Remove"));
        removeDesktopShortcut_->setObjectName(QStringLiteral("RemoveDesktopShortcutButton"));
        connect(removeDesktopShortcut_, &QPushButton::clicked, this, [this] { removeDesktopShortcut(); });
        QWidget* row = makeTrailingRow(desktopShortcutText_, addDesktopShortcut_);
        row->layout()->addWidget(removeDesktopShortcut_);
        main->addRow(row);
        // The settings' own words, from outside the program: plain text.
        desktopShortcutProblem_ = makeText(QString(), TextStyle::footnote, true);
        desktopShortcutProblem_->setObjectName(QStringLiteral("DesktopShortcutProblem"));
        desktopShortcutProblem_->setTextFormat(Qt::PlainText);
        desktopShortcutProblem_->setWordWrap(true);
        main->addRow(desktopShortcutProblem_);
        showDesktopShortcut();
    } else if (!shortcutCommand.isEmpty()) {
        // This session lets no program grab keys: the desktop runs the capture for its shortcut.
        QLabel* howTo = makeDesktopShortcutHowTo(shortcutCommand);
        howTo->setObjectName(QStringLiteral("DesktopShortcutCommandText"));
        main->addRow(howTo);
    }
    hotkeyText_->setText(QString::fromStdString(deps_.settings.captureHotkey().displayString()));
    column->addWidget(main);

    auto* recognition = new FormSection(this);
    recognition->setObjectName(QStringLiteral("RecognitionSection"));
    recognition->setHeader(makeText(QStringLiteral("Text Recognition"), TextStyle::headline));
    languagesEdit_ = new QLineEdit;
    languagesEdit_->setObjectName(QStringLiteral("RecognitionLanguagesEdit"));
    languagesEdit_->setPlaceholderText(QStringLiteral("Automatic"));
    languagesEdit_->setToolTip(QStringLiteral("Language codes such as deu+eng; empty to detect them in each capture"));
    connect(languagesEdit_, &QLineEdit::editingFinished, this, [this] { pinRecognitionLanguages(languagesEdit_->text()); });
    recognition->addRow(makeTrailingRow(makeText(QStringLiteral("Languages")), languagesEdit_));
    languagesInUse_ = makeText(QString(), TextStyle::footnote, true);
    languagesInUse_->setObjectName(QStringLiteral("RecognitionLanguagesInUse"));
    languagesInUse_->setTextFormat(Qt::PlainText);
    languagesInUse_->setWordWrap(true);
    recognition->addRow(languagesInUse_);
    // The detection's own data reads no text.
    const auto showInstalled = [this](std::vector<std::string> installed) {
        installedLanguages_ = std::move(installed);
        std::erase(installedLanguages_, std::string("osd"));
        showRecognitionLanguages();
    };
    if (deps_.installedLanguages) {
        showInstalled(deps_.installedLanguages());
    } else {
        // Listing the installed data loads a language model for a moment: not on the main
        // thread, where it would hold up the page (and keys pressed meanwhile).
        showRecognitionLanguages();
        auto* listing = new QFutureWatcher<std::vector<std::string>>(this);
        connect(listing, &QFutureWatcherBase::finished, this, [listing, showInstalled] {
            showInstalled(listing->result());
            listing->deleteLater();
        });
        const QString moduleFolder =
            deps_.recognitionModuleFolder.isEmpty() ? TextRecognizerModule::defaultFolder() : deps_.recognitionModuleFolder;
        listing->setFuture(QtConcurrent::run([moduleFolder]() -> std::vector<std::string> {
            try {
                return TextRecognizerModule::load(moduleFolder)->installedLanguageData();
            } catch (const TextRecognizerModuleError& error) {
                runtime::logger("Settings")->error("the installed language data cannot be listed: {}", error.what());
                return {};
            }
        }));
    }
    column->addWidget(recognition);

    if (!UpdateChecker::isFake && deps_.updateChecker) {
        updates_ = new QWidget(this);
        updates_->setLayout(new QVBoxLayout);
        updates_->layout()->setContentsMargins(0, 0, 0, 0);
        column->addWidget(updates_);
        rebuildUpdates();
        updatesSubscription_ = deps_.updateChecker->changed.subscribe([this] { rebuildUpdates(); });
    }
    column->addStretch(1);
}

GeneralSettingsView::~GeneralSettingsView() {
    // A recorder still open ends as cancelled, so the hotkey is not left paused.
    if (recorder_ && recorder_->isVisible()) deps_.shellDelegate.hotkeyWillCancelChange();
}

void GeneralSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    readLaunchAtLoginStatus();
}

void GeneralSettingsView::readLaunchAtLoginStatus() {
    launchAtLogin_ = platform::isLaunchAtLogin(deps_.launchEntry.applicationID);
    launchToggle_->setIsOn(launchAtLogin_);
}

void GeneralSettingsView::toggleLaunchAtLogin(bool enabled) {
    const bool isEnabled = platform::isLaunchAtLogin(deps_.launchEntry.applicationID);
    launchAtLogin_ = enabled;
    if (enabled != isEnabled) {
        deps_.telemetry.track("TOGGLE_AUTO_LAUNCH",
                              {{"username", deps_.telemetry.usernameOrUnknown()}, {"isAutoLaunch", enabled}});
        try {
            platform::setLaunchAtLogin(deps_.launchEntry, enabled);
        } catch (const platform::DesktopEntryError& error) {
            launchAtLogin_ = !enabled;
            runtime::logError(*runtime::logger("GeneralSettings"), error, "launch at login");
        }
    }
    launchToggle_->setIsOn(launchAtLogin_);
}

void GeneralSettingsView::beginHotkeyChange() {
    if (recorder_ && recorder_->isVisible()) return;
    deps_.shellDelegate.hotkeyWillBeginChange();
    delete recorder_;
    recorder_ = new HotkeyRecorderDialog(deps_.settings.captureHotkey(), this,
                                         [this](const HotkeyValue& hotkey) { return deps_.shellDelegate.isHotkeyHeldElsewhere(hotkey); });
    recorder_->setWindowModality(Qt::WindowModal);
    connect(recorder_, &QDialog::finished, this, [this](int result) { finishHotkeyChange(result == QDialog::Accepted); });
    recorder_->open();
}

HotkeyRecorderDialog* GeneralSettingsView::recorder() const { return recorder_; }

void GeneralSettingsView::finishHotkeyChange(bool applied) {
    if (!applied) {
        deps_.shellDelegate.hotkeyWillCancelChange();
        return;
    }
    const HotkeyValue hotkey = recorder_->recorded();
    deps_.settings.setCaptureHotkey(hotkey);
    hotkeyText_->setText(QString::fromStdString(hotkey.displayString()));
    deps_.shellDelegate.hotkeyDidChange();
    if (desktopShortcutText_) showDesktopShortcut();
    deps_.telemetry.track("CHANGE_CAPTURE_HOTKEY",
                          {{"username", deps_.telemetry.usernameOrUnknown()}, {"newHotKey", hotkey.displayString()}});
}

void GeneralSettingsView::addDesktopShortcut() {
    try {
        deps_.shellDelegate.addDesktopShortcut();
        showDesktopShortcut();
    } catch (const platformgui::PlatformGuiError& error) {
        runtime::logError(*runtime::logger("GeneralSettings"), error, "adding the desktop shortcut");
        showDesktopShortcut(QString::fromStdString(error.description()));
    }
}

void GeneralSettingsView::removeDesktopShortcut() {
    try {
        deps_.shellDelegate.removeDesktopShortcut();
        showDesktopShortcut();
    } catch (const platformgui::PlatformGuiError& error) {
        runtime::logError(*runtime::logger("GeneralSettings"), error, "removing the desktop shortcut");
        showDesktopShortcut(QString::fromStdString(error.description()));
    }
}

void GeneralSettingsView::showDesktopShortcut(const QString& problem) {
    platformgui::DesktopShortcutSettings* desktop = deps_.shellDelegate.desktopShortcutSettings();
    if (!desktop || !desktopShortcutText_) return;
    const QString name = desktop->desktopName();
    const QString hotkey = QString::fromStdString(deps_.settings.captureHotkey().displayString());
    const bool added = desktop->hasEntry();
    desktopShortcutText_->setText(
        added ? QStringLiteral("%1 runs the capture for %2 (its keyboard shortcuts hold it).").arg(name, hotkey)
              : QStringLiteral("%1 does not let programs use a global hotkey: add %2 to its keyboard shortcuts.").arg(name, hotkey));
    addDesktopShortcut_->setVisible(!added);
    removeDesktopShortcut_->setVisible(added);
    desktopShortcutProblem_->setText(problem);
    desktopShortcutProblem_->setVisible(!problem.isEmpty());
}

void GeneralSettingsView::pinRecognitionLanguages(const QString& text) {
    std::vector<std::string> codes;
    for (const QString& code : text.toLower().split(QRegularExpression(QStringLiteral("[+,\\s]+")), Qt::SkipEmptyParts)) {
        codes.push_back(code.toStdString());
    }
    deps_.settings.setPinnedRecognitionLanguages(codes);
    showRecognitionLanguages();
}

void GeneralSettingsView::showRecognitionLanguages() {
    // The field holds codes, as typed; the sentence below it names the languages.
    const auto codesOf = [](const std::vector<std::string>& codes) {
        QStringList joined;
        for (const auto& code : codes) joined += QString::fromStdString(code);
        return joined.join(QLatin1Char('+'));
    };
    const auto join = [](const std::vector<std::string>& codes) {
        QStringList names;
        for (const auto& code : codes) names += QString::fromStdString(TesseractRecognizer::languageName(code));
        return QLocale(QLocale::English).createSeparatedList(names);
    };
    const std::vector<std::string> pinned = deps_.settings.pinnedRecognitionLanguages();
    if (!languagesEdit_->hasFocus()) languagesEdit_->setText(codesOf(pinned));
    std::vector<std::string> used, missing;
    for (const auto& code : pinned) {
        (std::find(installedLanguages_.begin(), installedLanguages_.end(), code) != installedLanguages_.end() ? used : missing).push_back(code);
    }
    QString text;
    if (used.empty()) {
        const std::vector<std::string> own = TesseractRecognizer::ownLanguages(installedLanguages_);
        std::vector<std::string> others;
        for (const auto& code : installedLanguages_) {
            if (std::find(own.begin(), own.end(), code) == own.end()) others.push_back(code);
        }
        if (own.empty()) {
            // Not listed yet (or nothing installed, which the first capture reports).
            text = QStringLiteral("Captures are read in the installed languages.");
        } else {
            text = QStringLiteral("Captures are read in %1").arg(join(own));
            text += others.empty() ? QStringLiteral(".")
                                   : QStringLiteral(", and their lines in other scripts or languages in the installed ones that fit: %1.").arg(join(others));
        }
    } else {
        text = QStringLiteral("Every capture is read in %1.").arg(join(used));
    }
    if (!missing.empty()) {
        QStringList packages;
        for (auto code : missing) {
            std::replace(code.begin(), code.end(), '_', '-');
            packages += QStringLiteral("tesseract-ocr-") + QString::fromStdString(code);
        }
        text += QStringLiteral(" Not installed: %1 (install %2).").arg(join(missing), packages.join(QStringLiteral(", ")));
    }
    languagesInUse_->setText(text);
}

void GeneralSettingsView::checkForUpdatesNow() {
    deps_.telemetry.track("CHECK_UPDATE", {{"username", deps_.telemetry.usernameOrUnknown()}});
    updateAnswerWanted_ = true;
    deps_.updateChecker->notice.set(std::nullopt);  // no earlier answer while this one is awaited
    deps_.updateChecker->checkForUpdates(UpdateChecker::WhenFound::tellOnly);
}

void GeneralSettingsView::addUpdateAnswer(FormSection& section, const UpdateNotice& notice) {
    QString text;
    QPushButton* download = nullptr;
    switch (notice.kind) {
        case UpdateNotice::Kind::upToDate:
            text = QStringLiteral("You're up to date.");
            break;
        case UpdateNotice::Kind::updateAvailable:
            text = QStringLiteral("Version %1 is available.")
                       .arg(QString::fromStdString(notice.item ? notice.item->shortVersion : std::string()));
            download = new QPushButton(QStringLiteral("Download"));
            download->setObjectName(QStringLiteral("DownloadUpdateButton"));
            connect(download, &QPushButton::clicked, this, [this] { deps_.updateChecker->openDownloadPage(); });
            break;
        case UpdateNotice::Kind::failed:
            text = QStringLiteral("Couldn't check for updates: ") + QString::fromStdString(notice.errorText);
            break;
    }
    // The error text comes from outside (the network, the feed): plain text only.
    QLabel* answer = makeText(text, TextStyle::footnote, true);
    answer->setTextFormat(Qt::PlainText);
    answer->setWordWrap(true);
    answer->setObjectName(QStringLiteral("UpdateAnswer"));
    section.addRow(makeTrailingRow(answer, download));
}

void GeneralSettingsView::rebuildUpdates() {
    if (QLayoutItem* old = updates_->layout()->takeAt(0)) {
        // Out of the tree at once; deleted later, as it may be the sender of this change.
        old->widget()->hide();
        old->widget()->setParent(nullptr);
        old->widget()->deleteLater();
        delete old;
    }
    auto* section = new FormSection(updates_);
    section->setObjectName(QStringLiteral("UpdatesSection"));
    section->setHeader(makeText(QStringLiteral("Updates"), TextStyle::headline));
    UpdateChecker& checker = *deps_.updateChecker;
    if (checker.shouldReinstallToUpdate.get()) {
        auto* download = new QPushButton(QStringLiteral("Go to Download"));
        download->setObjectName(QStringLiteral("GoToDownloadButton"));
        download->setFlat(true);
        connect(download, &QPushButton::clicked, this, [this] { deps_.updateChecker->openDownloadPage(); });
        section->addRow(makeTrailingRow(download, nullptr));
        QLabel* footer = makeText(QStringLiteral("The automatic download of the update is not currently available.\n"
                                                 "Please click 'Go to Download' to manually download and update the "
                                                 "newest version from the website."),
                                  TextStyle::footnote, true);
        footer->setWordWrap(true);
        section->setFooter(footer);
    } else {
        auto* automatic = new QCheckBox(QStringLiteral("Check for updates automatically"));
        automatic->setObjectName(QStringLiteral("AutomaticUpdatesCheckBox"));
        automatic->setChecked(checker.automaticallyChecksForUpdates.get());
        connect(automatic, &QCheckBox::toggled, this, [this](bool on) {
            if (deps_.updateChecker->automaticallyChecksForUpdates.get() != on) deps_.updateChecker->automaticallyChecksForUpdates.set(on);
        });
        section->addRow(automatic);
        auto* checkNow = new QPushButton(QStringLiteral("Check for updates now"));
        checkNow->setObjectName(QStringLiteral("CheckForUpdatesButton"));
        checkNow->setEnabled(checker.canCheckForUpdates.get());
        connect(checkNow, &QPushButton::clicked, this, [this] { checkForUpdatesNow(); });
        section->addRow(makeTrailingRow(nullptr, checkNow));
        if (const auto& notice = checker.notice.get(); updateAnswerWanted_ && notice && notice->userInitiated) addUpdateAnswer(*section, *notice);
    }
    updates_->layout()->addWidget(section);
}

}  // namespace nuvlo::capture
