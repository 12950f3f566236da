#include "PlatformGui/Notifications/DBusNotifications.h"

#include <QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QGuiApplication>

#include "NuvloRuntime/Logging.h"
#include "PlatformGui/PlatformGuiError.h"

namespace nuvlo::platformgui {

namespace {

auto log() { return runtime::logger("Notifications"); }

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// The answer to a call, awaited without blocking the event loop.
QCoro::Task<QDBusMessage> reply(const QDBusConnection& connection, const QDBusMessage& message) {
    QDBusPendingCallWatcher watcher(connection.asyncCall(message));
    if (!watcher.isFinished()) co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_return watcher.reply();
}

}  // namespace

DBusNotificationsConfiguration DBusNotificationsConfiguration::ofApplication() {
    return {QGuiApplication::applicationDisplayName(), QGuiApplication::desktopFileName(), QGuiApplication::desktopFileName()};
}

NotifyArguments composeNotify(const Notification& notification, const QStringList& capabilities,
                              const DBusNotificationsConfiguration& configuration) {
    NotifyArguments arguments;
    arguments.appName = configuration.applicationName;
    arguments.appIcon = configuration.appIcon;
    QString body = text(notification.subtitle);
    if (!notification.body.empty()) {
        if (!body.isEmpty()) body += QLatin1Char('\n');
        body += text(notification.body);
    }
    // A server that reads markup must see outside text as text. The summary is plain text for
    // every server.
    arguments.summary = text(notification.title);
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

DBusNotifications::DBusNotifications(QDBusConnection connection, DBusNotificationsConfiguration configuration)
    : connection_(std::move(connection)), configuration_(std::move(configuration)) {
    connection_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                        SLOT(onActionInvoked(uint, QString)));
    connection_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                        SLOT(onNotificationClosed(uint, uint)));
    // A new server may announce other capabilities; when a server goes away, its notifications
    // go with it. (The news of a server arriving may come after the first notification sent to
    // it, so arrivals leave the notifications alone.)
    auto* watcher = new QDBusServiceWatcher(kService, connection_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString& oldOwner, const QString&) {
                capabilities_.reset();
                if (!oldOwner.isEmpty()) shown_.clear();
            });
}

QCoro::Task<bool> DBusNotifications::isAvailable() {
    if (!connection_.isConnected()) co_return false;
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    question << QString::fromLatin1(kService);
    const QDBusMessage answer = co_await reply(connection_, question);
    if (answer.type() == QDBusMessage::ErrorMessage || answer.arguments().isEmpty()) {
        log()->error("The session bus did not answer: {}", answer.errorMessage().toStdString());
        co_return false;
    }
    co_return answer.arguments().front().toBool();
}

QCoro::Task<QStringList> DBusNotifications::capabilities() {
    // The cached list is handed out as a copy: co_return of a member lvalue would move it out of
    // the cache (the task's promise takes what it is given by forwarding reference), and every
    // later notification would go out as if the server could do nothing.
    if (capabilities_) co_return QStringList(*capabilities_);
    const QDBusMessage question =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    const QDBusMessage answer = co_await reply(connection_, question);
    if (answer.type() == QDBusMessage::ErrorMessage || answer.arguments().isEmpty()) {
        // Without an answer nothing optional is asked of the server.
        log()->error("Notification capabilities unknown: {}", answer.errorMessage().toStdString());
        co_return QStringList();
    }
    capabilities_ = answer.arguments().front().toStringList();
    co_return QStringList(*capabilities_);
}

QCoro::Task<std::uint32_t> DBusNotifications::send(Notification notification) {
    if (!connection_.isConnected()) {
        throw PlatformGuiError(PlatformGuiError::Code::serviceUnavailable, "The session bus is not available");
    }
    const QStringList serverCapabilities = co_await capabilities();
    const NotifyArguments arguments = composeNotify(notification, serverCapabilities, configuration_);
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    message << arguments.appName << uint(0) << arguments.appIcon << arguments.summary << arguments.body << arguments.actions
            << arguments.hints << arguments.expireTimeout;
    const QDBusMessage answer = co_await reply(connection_, message);
    if (answer.type() == QDBusMessage::ErrorMessage || answer.arguments().isEmpty()) {
        throw PlatformGuiError(PlatformGuiError::Code::serviceUnavailable,
                               "The notification server refused the notification: " +
                                   answer.errorName().toStdString() + " " + answer.errorMessage().toStdString());
    }
    const uint id = answer.arguments().front().toUInt();
    shown_[id] = std::move(notification.userInfo);
    co_return id;
}

void DBusNotifications::setActivationHandler(
    std::function<void(const std::map<std::string, std::string>&)> handler) {
    activationHandler_ = std::move(handler);
}

void DBusNotifications::onActionInvoked(uint id, const QString& actionKey) {
    const auto found = shown_.find(id);
    if (found == shown_.end() || actionKey != QLatin1String(kDefaultAction)) return;
    if (activationHandler_) activationHandler_(found->second);
}

void DBusNotifications::onNotificationClosed(uint id, uint) { shown_.erase(id); }

}  // namespace nuvlo::platformgui
