#pragma once

// Local notifications through the desktop's notification server (org.freedesktop.Notifications
// on the session bus). A notification's title becomes the summary and its subtitle the first line
// of the body; the server's capabilities decide the rest: body text is escaped where the server
// reads markup, a sound is asked for only where it plays them, and the click action is offered
// only where it has actions. Every notification is new (nothing replaces an earlier one); a click
// comes back as responded() with the identifier and user info it was sent with.
//
// Desktop notification servers ask no permission: the status is authorized while a server owns
// the name on the bus, not determined otherwise.

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <optional>
#include <stdexcept>

namespace nuvlo::platformgui {

class NotificationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class NotificationAuthorizationStatus { notDetermined = 0, denied = 1, authorized = 2, provisional = 3, ephemeral = 4 };

struct LocalNotification {
    QString identifier;  // the caller's; never sent to the server
    QString title;
    QString subtitle;
    QString body;
    bool playsSound = true;
    QVariantMap userInfo;
};

// What goes into one Notify call.
struct NotifyArguments {
    QString appName;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = -1;  // the server's default
    friend bool operator==(const NotifyArguments&, const NotifyArguments&) = default;
};

struct DBusNotificationsConfiguration {
    QString applicationName;
    QString desktopEntry;  // the desktop file's name without ".desktop"; empty: not sent
};

NotifyArguments composeNotify(const LocalNotification& notification, const QStringList& capabilities,
                              const DBusNotificationsConfiguration& configuration);

class DBusNotifications : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";
    static constexpr const char* kDefaultAction = "default";

    DBusNotifications(QDBusConnection connection, DBusNotificationsConfiguration configuration,
                      QObject* parent = nullptr);

    QCoro::Task<NotificationAuthorizationStatus> authorizationStatus();
    // True when a server is there to show notifications. Throws NotificationError when the
    // session bus itself cannot be reached.
    QCoro::Task<bool> requestAuthorization();
    // Sends one notification; a failure is logged, never thrown. Resolves once the server has
    // answered (or failed).
    QCoro::Task<void> send(LocalNotification notification);

    // Capabilities the server announced (fetched again after the server changes).
    QCoro::Task<QStringList> capabilities();

signals:
    // The user clicked the notification sent as `identifier`.
    void responded(const QString& identifier, const QVariantMap& userInfo);

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    QCoro::Task<bool> serverPresent();

    QDBusConnection connection_;
    DBusNotificationsConfiguration configuration_;
    std::optional<QStringList> capabilities_;
    // Server IDs of the notifications still shown.
    std::map<uint, LocalNotification> shown_;
};

}  // namespace nuvlo::platformgui
