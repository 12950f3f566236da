#include "Nuvlo_Capture/gnome/GnomeShortcutDialog.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace nuvlo::testing {
namespace {

// One entry of the shortcut lists both ways: (s id, a{sv} properties).
struct ShortcutEntry {
    QString id;
    QVariantMap properties;
};

}  // namespace
}  // namespace nuvlo::testing

Q_DECLARE_METATYPE(nuvlo::testing::ShortcutEntry)

namespace nuvlo::testing {
namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const ShortcutEntry& entry) {
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ShortcutEntry& entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

const QString kInterface = QStringLiteral("org.gnome.Settings.GlobalShortcutsProvider");

}  // namespace

GnomeShortcutDialog::GnomeShortcutDialog()
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("gnome-shortcut-dialog"))) {
    qDBusRegisterMetaType<ShortcutEntry>();
    qDBusRegisterMetaType<QList<ShortcutEntry>>();
    registered_ = bus_.registerVirtualObject(QString::fromLatin1(kPath), this) && bus_.registerService(QString::fromLatin1(kService));
}

GnomeShortcutDialog::~GnomeShortcutDialog() {
    bus_.unregisterService(QString::fromLatin1(kService));
    bus_.unregisterObject(QString::fromLatin1(kPath));
    QDBusConnection::disconnectFromBus(QStringLiteral("gnome-shortcut-dialog"));
}

QString GnomeShortcutDialog::introspect(const QString&) const {
    return QStringLiteral(
        "<interface name=\"org.gnome.Settings.GlobalShortcutsProvider\">"
        "<method name=\"BindShortcuts\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"a(sa{sv})\" direction=\"in\"/><arg type=\"a(sa{sv})\" direction=\"out\"/></method></interface>");
}

// BindShortcuts(s app id, s parent window, a(sa{sv}) shortcuts) -> a(sa{sv}) the accepted ones,
// each with its keys under "shortcuts" (as).
bool GnomeShortcutDialog::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.interface() != kInterface || message.member() != QLatin1String("BindShortcuts") || message.arguments().size() != 3) {
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), "not offered"));
        return true;
    }
    const auto proposed = qdbus_cast<QList<ShortcutEntry>>(message.arguments().at(2).value<QDBusArgument>());
    QList<ShortcutEntry> accepted;
    for (const ShortcutEntry& entry : proposed) {
        const QString trigger = entry.properties.value(QStringLiteral("preferred_trigger")).toString();
        asked.push_back({entry.id, trigger});
        if (trigger.isEmpty()) continue;  // the user would have to type a key; this one types none
        accepted.append({entry.id,
                         {{QStringLiteral("description"), entry.properties.value(QStringLiteral("description"))},
                          {QStringLiteral("shortcuts"), QStringList{trigger}}}});
    }
    connection.send(message.createReply(QVariant::fromValue(accepted)));
    return true;
}

}  // namespace nuvlo::testing
