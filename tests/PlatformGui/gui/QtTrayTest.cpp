#include <gtest/gtest.h>

#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "PlatformGui/Backends/QtTray.h"

namespace {

using nuvlo::platformgui::QtTray;

TEST(QtTray, WithoutATrayHostItSaysSoAndStillHoldsTheMenu) {
    QtTray tray;
    EXPECT_FALSE(tray.isAvailable());
    QMenu menu;
    menu.addAction("Quit");
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::black);
    tray.show(QIcon(pixmap), "Nuvlo Capture", &menu);
    EXPECT_EQ(tray.trayIcon().contextMenu(), &menu);
    EXPECT_EQ(tray.trayIcon().toolTip(), "Nuvlo Capture");
    tray.hide();
    EXPECT_FALSE(tray.trayIcon().isVisible());
}

}  // namespace
