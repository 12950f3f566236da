#include "e2e/TrayHost.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

namespace nuvlo::e2e {

namespace {

constexpr const char* kConnectionName = "e2e-tray-host";
constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";

struct LayoutItem {
    int id = 0;
    QVariantMap properties;
    std::vector<LayoutItem> children;
};

// One (ia{sv}av) node of the menu's layout and its children.
LayoutItem readLayout(const QDBusArgument& argument) {
    LayoutItem item;
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        item.children.push_back(readLayout(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return item;
}

}  // namespace

TrayHost::TrayHost() : connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(kConnectionName))) {
    if (!connection_.isConnected()) throw TrayHostError("the tray host needs the private session bus (DBUS_SESSION_BUS_ADDRESS)");
    if (!connection_.registerObject(QString::fromLatin1(kWatcherPath), this,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                        QDBusConnection::ExportAllProperties) ||
        !connection_.registerService(QString::fromLatin1(kWatcherService))) {
        throw TrayHostError("another tray host owns org.kde.StatusNotifierWatcher on the session bus");
    }
}

TrayHost::~TrayHost() {
    connection_.unregisterService(QString::fromLatin1(kWatcherService));
    connection_.unregisterObject(QString::fromLatin1(kWatcherPath));
    QDBusConnection::disconnectFromBus(QString::fromLatin1(kConnectionName));
}

void TrayHost::RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
    // A bus name, or an object path on the caller's own connection.
    const QString item = service.startsWith(QLatin1Char('/')) ? message.service() : service;
    items_.removeAll(item);
    items_.push_back(item);
    ++registrations_;
    emit StatusNotifierItemRegistered(item);
}

bool TrayHost::newestItemIsOnBus() const {
    return !items_.isEmpty() && connection_.interface()->isServiceRegistered(items_.back()).value();
}

std::vector<TrayHost::MenuItem> TrayHost::readMenu(QString& service, QString& path) {
    if (items_.isEmpty()) return {};
    service = items_.back();
    QDBusMessage get = QDBusMessage::createMethodCall(service, QString::fromLatin1(kItemPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QString::fromLatin1(kItemInterface) << QStringLiteral("Menu");
    const QDBusMessage menuPath = connection_.call(get, QDBus::Block, 5000);
    if (menuPath.type() != QDBusMessage::ReplyMessage || menuPath.arguments().isEmpty()) return {};
    path = menuPath.arguments().at(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    if (path.isEmpty() || path == QLatin1String("/")) return {};

    QDBusMessage layoutCall = QDBusMessage::createMethodCall(service, path, QString::fromLatin1(kMenuInterface), QStringLiteral("GetLayout"));
    layoutCall << 0 << -1 << QStringList();
    const QDBusMessage layout = connection_.call(layoutCall, QDBus::Block, 5000);
    if (layout.type() != QDBusMessage::ReplyMessage || layout.arguments().size() < 2) return {};
    const LayoutItem root = readLayout(layout.arguments().at(1).value<QDBusArgument>());
    std::vector<MenuItem> items;
    for (const LayoutItem& child : root.children) {
        if (child.properties.value(QStringLiteral("type")).toString() == QLatin1String("separator")) continue;
        if (!child.properties.value(QStringLiteral("visible"), true).toBool()) continue;
        QString label = child.properties.value(QStringLiteral("label")).toString();
        // The menu interface marks mnemonics with an underscore.
        label.remove(QLatin1Char('_'));
        items.push_back({child.id, label});
    }
    return items;
}

QStringList TrayHost::menuLabels() {
    QString service;
    QString path;
    QStringList labels;
    for (const MenuItem& item : readMenu(service, path)) labels.push_back(item.label);
    return labels;
}

void TrayHost::click(const QString& label) {
    QString service;
    QString path;
    for (const MenuItem& item : readMenu(service, path)) {
        if (item.label != label) continue;
        QDBusMessage event = QDBusMessage::createMethodCall(service, path, QString::fromLatin1(kMenuInterface), QStringLiteral("Event"));
        event << item.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QString())) << uint(0);
        const QDBusMessage reply = connection_.call(event, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            throw TrayHostError("the tray menu refused the click on " + label.toStdString() + ": " + reply.errorMessage().toStdString());
        }
        return;
    }
    throw TrayHostError("the tray menu has no item " + label.toStdString() + " (it shows: " + menuLabels().join(" | ").toStdString() + ")");
}

}  // namespace nuvlo::e2e
