#include "PlatformGui/Notifications/DBusNotifications.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QCoroSignal>

#include "Platform/Runtime/Logging.h"

namespace nuvlo::platformgui {

namespace {

auto log() { return runtime::logger("Notifications"); }

// The answer to a call made without blocking the event loop.
QCoro::Task<QDBusMessage> reply(const QDBusConnection& connection, const QDBusMessage& message) {
    QDBusPendingCallWatcher watcher(connection.asyncCall(message));
    if (!watcher.isFinished()) co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_return watcher.reply();
}

}  // namespace

NotifyArguments composeNotify(const LocalNotification& notification, const QStringList& capabilities,
                              const DBusNotificationsConfiguration& configuration) {
    NotifyArguments arguments;
    arguments.appName = configuration.applicationName;
    arguments.summary = notification.title;
    QString body = notification.subtitle;
    if (!notification.body.isEmpty()) {
        if (!body.isEmpty()) body += QLatin1Char('\n');
        body += notification.body;
    }
    // A server that reads markup must see outside text as text.
    arguments.body = capabilities.contains(QStringLiteral("body-markup")) ? body.toHtmlEscaped() : body;
    if (capabilities.contains(QStringLiteral("actions"))) {
        arguments.actions = {QString::fromLatin1(DBusNotifications::kDefaultAction), QStringLiteral("Open")};
    }
    if (notification.playsSound && capabilities.contains(QStringLiteral("sound"))) {
        arguments.hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    }
    if (!configuration.desktopEntry.isEmpty()) {
        arguments.hints.insert(QStringLiteral("desktop-entry"), configuration.desktopEntry);
    }
    return arguments;
}

DBusNotifications::DBusNotifications(QDBusConnection connection, DBusNotificationsConfiguration configuration,
                                     QObject* parent)
    : QObject(parent), connection_(std::move(connection)), configuration_(std::move(configuration)) {
    connection_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                        SLOT(onActionInvoked(uint, QString)));
    connection_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                        SLOT(onNotificationClosed(uint, uint)));
    // A new server may announce other capabilities; the old one's notifications are gone.
    auto* watcher = new QDBusServiceWatcher(kService, connection_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
        capabilities_.reset();
        shown_.clear();
    });
}

QCoro::Task<bool> DBusNotifications::serverPresent() {
    if (!connection_.isConnected()) throw NotificationError("The session bus is not available.");
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    question << QString::fromLatin1(kService);
    const QDBusMessage answer = co_await reply(connection_, question);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        throw NotificationError("The session bus did not answer: " + answer.errorMessage().toStdString());
    }
    co_return !answer.arguments().isEmpty() && answer.arguments().front().toBool();
}

QCoro::Task<NotificationAuthorizationStatus> DBusNotifications::authorizationStatus() {
    try {
        const bool present = co_await serverPresent();
        co_return present ? NotificationAuthorizationStatus::authorized : NotificationAuthorizationStatus::notDetermined;
    } catch (const NotificationError& error) {
        log()->error("Notification status: {}", error.what());
        co_return NotificationAuthorizationStatus::notDetermined;
    }
}

QCoro::Task<bool> DBusNotifications::requestAuthorization() {
    const bool present = co_await serverPresent();
    co_return present;
}

QCoro::Task<QStringList> DBusNotifications::capabilities() {
    if (capabilities_) co_return *capabilities_;
    const QDBusMessage question =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    const QDBusMessage answer = co_await reply(connection_, question);
    if (answer.type() == QDBusMessage::ErrorMessage || answer.arguments().isEmpty()) {
        log()->error("Notification capabilities: {}", answer.errorMessage().toStdString());
        co_return QStringList();
    }
    capabilities_ = answer.arguments().front().toStringList();
    co_return *capabilities_;
}

QCoro::Task<void> DBusNotifications::send(LocalNotification notification) {
    if (!connection_.isConnected()) {
        log()->error("Notification not sent: the session bus is not available");
        co_return;
    }
    const QStringList serverCapabilities = co_await capabilities();
    const NotifyArguments arguments = composeNotify(notification, serverCapabilities, configuration_);
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    message << arguments.appName << uint(0) << QString() << arguments.summary << arguments.body << arguments.actions
            << arguments.hints << arguments.expireTimeout;
    const QDBusMessage answer = co_await reply(connection_, message);
    if (answer.type() == QDBusMessage::ErrorMessage || answer.arguments().isEmpty()) {
        log()->error("Notification not shown: {} {}", answer.errorName().toStdString(),
                     answer.errorMessage().toStdString());
        co_return;
    }
    shown_[answer.arguments().front().toUInt()] = std::move(notification);
}

void DBusNotifications::onActionInvoked(uint id, const QString& actionKey) {
    const auto found = shown_.find(id);
    if (found == shown_.end() || actionKey != QLatin1String(kDefaultAction)) return;
    emit responded(found->second.identifier, found->second.userInfo);
}

void DBusNotifications::onNotificationClosed(uint id, uint) { shown_.erase(id); }

}  // namespace nuvlo::platformgui
