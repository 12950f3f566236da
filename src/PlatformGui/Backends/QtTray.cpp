#include "PlatformGui/Backends/QtTray.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

namespace nuvlo::platformgui {

QtTray::QtTray() : icon_(std::make_unique<QSystemTrayIcon>()) {
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger) return;
        if (QPointer<QMenu> menu = icon_->contextMenu()) menu->popup(QCursor::pos());
    });
}

QtTray::~QtTray() = default;

bool QtTray::isAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void QtTray::show(const QIcon& icon, const QString& toolTip, QMenu* menu) {
    icon_->setIcon(icon);
    icon_->setToolTip(toolTip);
    icon_->setContextMenu(menu);
    icon_->show();
}

void QtTray::hide() { icon_->hide(); }

}  // namespace nuvlo::platformgui
