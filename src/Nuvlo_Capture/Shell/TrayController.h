#pragma once

// Keeps the status icon and its menu showing the current state. It subscribes to the store once,
// for the whole run; any number of changes in one turn of the event loop lead to one rebuild on
// the next turn, when the changed values are in place.

#include <QIcon>
#include <QObject>

#include <functional>
#include <memory>

#include "NuvloRuntime/Published.h"

namespace nuvlo::platformgui {
class Tray;
}

namespace nuvlo::capture {

class AppSettings;
class ShellSession;
class ShellStore;
class TrayMenu;

class TrayController {
public:
    struct Icons {
        QIcon normal;
        QIcon loading;
    };

    TrayController(ShellStore& store, ShellSession& session, AppSettings& settings, TrayMenu& menu, platformgui::Tray& tray, Icons icons);
    ~TrayController();

    // Subscribes and shows the icon with its first menu.
    void start();
    // Something the store does not announce changed (the hotkey, the update notice).
    void scheduleUpdate();
    // A scheduled update check found a new version (and it is not a reinstall).
    void setShowingUpdate(bool showing);
    // Whether the program holds the capture hotkey now; held when not given.
    void setHotkeyHeld(std::function<bool()> held) { hotkeyHeld_ = std::move(held); }

    int rebuilds() const noexcept { return rebuilds_; }

private:
    void update();

    ShellStore& store_;
    ShellSession& session_;
    AppSettings& settings_;
    TrayMenu& menu_;
    platformgui::Tray& tray_;
    Icons icons_;
    std::function<bool()> hotkeyHeld_;
    std::unique_ptr<QObject> context_;
    runtime::Subscription storeChanges_;
    runtime::Subscription unavailable_;
    bool updateScheduled_ = false;
    bool showingUpdate_ = false;
    int rebuilds_ = 0;
};

}  // namespace nuvlo::capture
