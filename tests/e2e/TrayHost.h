#pragma once

// The desktop's tray for the program under test, on the private session bus: it owns
// org.kde.StatusNotifierWatcher on a connection of its own, so the program's tray icon registers
// with it as with a panel's tray, and it reads and clicks the icon's menu through the menu
// interface that the program exports (com.canonical.dbusmenu), as a panel does when the user
// opens the menu and picks an item.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace nuvlo::e2e {

class TrayHostError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TrayHost : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)

public:
    // Throws TrayHostError when the bus is missing or another watcher owns the name.
    TrayHost();
    ~TrayHost() override;

    bool isStatusNotifierHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredStatusNotifierItems() const { return items_; }

    // Forgets the items of programs that ended.
    void clear() {
        items_.clear();
        registrations_ = 0;
    }
    // How many times an item registered since the last clear (a tray icon shown anew registers
    // again).
    int registrations() const { return registrations_; }
    // Whether the newest item is still on the bus: a hidden tray icon leaves it.
    bool newestItemIsOnBus() const;

    // The labels of the newest item's menu, top level, in order (separators left out); empty
    // when no item is registered or its menu cannot be read.
    QStringList menuLabels();
    // Clicks the item of the newest item's menu with this label; throws TrayHostError when there
    // is no such item.
    void click(const QString& label);

public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message);
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    struct MenuItem {
        int id;
        QString label;
    };
    std::vector<MenuItem> readMenu(QString& service, QString& path);
    int registrations_ = 0;

    QDBusConnection connection_;
    QStringList items_;
};

}  // namespace nuvlo::e2e
