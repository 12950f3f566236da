#pragma once

#include <QObject>

#include <memory>

#include "PlatformGui/Tray/Tray.h"

class QSystemTrayIcon;

namespace nuvlo::platformgui {

// The status icon through Qt's tray icon (the status-notifier protocol on current desktops, the
// legacy tray elsewhere). A click on the icon opens the same menu as the context click, the way
// a menu-bar item behaves. Without a tray host `isAvailable` is false and `show` does nothing
// the user could see; the program goes on with its hotkey and windows.
class QtTray final : public QObject, public Tray {
    Q_OBJECT
public:
    QtTray();
    ~QtTray() override;

    bool isAvailable() const override;
    void show(const QIcon& icon, const QString& toolTip, QMenu* menu) override;
    void hide() override;

    // The icon Qt shows, for tests.
    const QSystemTrayIcon& trayIcon() const { return *icon_; }

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace nuvlo::platformgui
