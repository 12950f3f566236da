#pragma once

// The menu of the status icon, rebuilt from a plain state on every change. It holds the menu and
// its actions and nothing else: whoever owns it subscribes to the stores once and calls `apply`
// with the new state; the callbacks are wired once, at construction, so rebuilding never adds a
// second reaction to a click.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "Nuvlo_Capture/Shell/HotkeyValue.h"

class QMenu;

namespace nuvlo::capture {

struct TrayMenuState {
    bool signedIn = false;
    // User, workspace list or the current workspace's groups not loaded yet.
    bool isLoading = true;
    // A scheduled update check found a new version.
    bool showingUpdate = false;
    HotkeyValue captureHotkey = HotkeyValue::defaultCaptureHotkey();
    // Whether the program holds that hotkey now; a hotkey it does not hold (a session without
    // global hotkeys, another program has it) is not shown as the capture item's shortcut.
    bool holdsCaptureHotkey = true;
    // Why capture cannot start (the start-up gave up for now and will try again); shown under
    // the capture item. Empty while capture works or still loads.
    QString captureUnavailable;
};

struct TrayMenuActions {
    std::function<void()> login;
    std::function<void()> update;
    std::function<void()> capture;
    std::function<void()> openCaptureQueue;
    std::function<void()> openSettings;
    std::function<void()> quit;
};

class TrayMenu final : public QObject {
    Q_OBJECT
public:
    explicit TrayMenu(TrayMenuActions actions, QObject* parent = nullptr);
    ~TrayMenu() override;

    QMenu* menu() const { return menu_.get(); }
    void apply(const TrayMenuState& state);

    // "Capture " and, while loading, "(Loading...)".
    static QString captureTitle(bool isLoading);

private:
    TrayMenuActions actions_;
    std::unique_ptr<QMenu> menu_;
};

}  // namespace nuvlo::capture
