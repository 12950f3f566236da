#include "TestNotificationServer.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>

namespace nuvlo::platformgui::testing {

TestNotificationServer::TestNotificationServer(QStringList capabilities)
    : connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("test-notification-server"))),
      capabilities_(std::move(capabilities)) {
    registered_ = connection_.isConnected() &&
                  connection_.registerObject(kPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
                  connection_.registerService(kService);
}

TestNotificationServer::~TestNotificationServer() {
    connection_.unregisterService(kService);
    connection_.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("test-notification-server"));
}

uint TestNotificationServer::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                    const QString& summary, const QString& body, const QStringList& actions,
                                    const QVariantMap& hints, int expireTimeout) {
    const uint id = replacesId != 0 ? replacesId : nextId_++;
    notifications_.push_back({id, appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
    return id;
}

QString TestNotificationServer::GetServerInformation(QString& vendor, QString& version, QString& specVersion) const {
    vendor = QStringLiteral("Test");
    version = QStringLiteral("1.0");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("test-notification-server");
}

}  // namespace nuvlo::platformgui::testing
