#pragma once

#include <QIcon>
#include <QString>

class QMenu;

namespace nuvlo::platformgui {

// The status icon with its menu. Without a tray host the program keeps running (hotkey and
// windows); `isAvailable` tells the caller which it is.
class Tray {
public:
    virtual ~Tray() = default;
    virtual bool isAvailable() const = 0;
    // The menu stays owned by the caller and must outlive the tray.
    virtual void show(const QIcon& icon, const QString& toolTip, QMenu* menu) = 0;
    virtual void hide() = 0;
};

}  // namespace nuvlo::platformgui
