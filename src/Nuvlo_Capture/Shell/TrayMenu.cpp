#include "Nuvlo_Capture/Shell/TrayMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>

#include "Nuvlo_Capture/Updates/UpdateMenuItem.h"

namespace nuvlo::capture {

namespace {

// The hotkey as Qt shows a shortcut: the character's key with the chord's modifiers (Super is
// Qt's Meta).
QKeySequence keySequenceOf(const HotkeyValue& hotkey) {
    const QList<uint> codePoints = QString::fromStdString(hotkey.character).toUpper().toUcs4();
    if (codePoints.size() != 1) return {};
    return QKeySequence(QKeyCombination(hotkey.chord().modifiers, Qt::Key(codePoints[0])));
}

}  // namespace

TrayMenu::TrayMenu(TrayMenuActions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), menu_(std::make_unique<QMenu>()) {
    menu_->setObjectName("StatusBarMenu");
}

TrayMenu::~TrayMenu() = default;

QString TrayMenu::captureTitle(bool isLoading) { return QStringLiteral("Capture ") + (isLoading ? QStringLiteral("(Loading...)") : QString()); }

void TrayMenu::apply(const TrayMenuState& state) {
    // The actions belong to the menu, so clearing deletes them with their connections.
    menu_->clear();
    auto add = [this](const QString& text, const std::function<void()>& action, const char* objectName = nullptr) {
        QAction* item = menu_->addAction(text);
        if (objectName) item->setObjectName(objectName);
        // The callback is looked up when clicked, so a rebuild never copies it into a second place.
        connect(item, &QAction::triggered, this, [&action] {
            if (action) action();
        });
        return item;
    };
    if (!state.signedIn) {
        add("Login", actions_.login, "StatusBarMenu-LoginButton");
    } else {
        if (state.showingUpdate) {
            add(QString::fromUtf8(UpdateMenuItem::kTitle.data(), qsizetype(UpdateMenuItem::kTitle.size())), actions_.update);
            menu_->addSeparator();
        }
        QAction* capture = add(captureTitle(state.isLoading), actions_.capture, "StatusBarMenu-CaptureButton");
        if (state.holdsCaptureHotkey) capture->setShortcut(keySequenceOf(state.captureHotkey));
        capture->setEnabled(!state.isLoading);
        if (!state.captureUnavailable.isEmpty()) {
            QAction* reason = menu_->addAction(state.captureUnavailable);
            reason->setObjectName("StatusBarMenu-CaptureUnavailable");
            reason->setEnabled(false);
        }
        add("Capture queue", actions_.openCaptureQueue);
        // No shortcut shown for Settings and Quit: a tray menu's shortcuts work only while it
        // is open, and a status-notifier host does not pass them on at all.
        add("Settings", actions_.openSettings, "StatusBarMenu-SettingsButton");
    }
    menu_->addSeparator();
    add("Quit", actions_.quit, "StatusBarMenu-QuitButton");
}

}  // namespace nuvlo::capture
