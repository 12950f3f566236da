#pragma once

// Notifications through the desktop's notification server (org.freedesktop.Notifications on the
// session bus), for X11 and Wayland sessions alike. A notification's title becomes the summary
// and its subtitle the first line of the body; the server's capabilities decide the rest: text is
// escaped where the server reads markup, a sound is asked for only where it plays them, and the
// click action is offered only where it has actions. Every notification is new (nothing replaces
// an earlier one); a click on one hands its user info to the activation handler.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <optional>

#include "PlatformGui/Notifications/Notifications.h"

namespace nuvlo::platformgui {

// What goes into one Notify call.
struct NotifyArguments {
    QString appName;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = -1;  // the server's default
    friend bool operator==(const NotifyArguments&, const NotifyArguments&) = default;
};

// How notifications name their sender. Servers group them under the desktop entry and take the
// sender's name and icon from it where they can; the name and icon sent are for those that
// cannot.
struct DBusNotificationsConfiguration {
    QString applicationName;
    QString desktopEntry;  // the desktop file's name without ".desktop"; empty: not sent
    QString appIcon;       // an icon theme's name for the icon (or a file:// URI); empty: none

    // The running application's display name and desktop file name, and the icon named after the
    // desktop file, as installed desktop entries name theirs.
    static DBusNotificationsConfiguration ofApplication();
};

NotifyArguments composeNotify(const Notification& notification, const QStringList& capabilities,
                              const DBusNotificationsConfiguration& configuration);

class DBusNotifications final : public QObject, public Notifications {
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";
    static constexpr const char* kDefaultAction = "default";

    explicit DBusNotifications(QDBusConnection connection = QDBusConnection::sessionBus(),
                               DBusNotificationsConfiguration configuration = DBusNotificationsConfiguration::ofApplication());

    // True while a notification server owns its name on the bus.
    QCoro::Task<bool> isAvailable() override;
    // The server's ID of the notification. Throws PlatformGuiError (serviceUnavailable) when
    // there is no bus or the server refuses.
    QCoro::Task<std::uint32_t> send(Notification notification) override;
    void setActivationHandler(std::function<void(const std::map<std::string, std::string>&)> handler) override;

    // The capabilities the server announced; asked again after the server changes.
    QCoro::Task<QStringList> capabilities();

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    QDBusConnection connection_;
    DBusNotificationsConfiguration configuration_;
    std::optional<QStringList> capabilities_;
    // The user info of the notifications still shown, by server ID.
    std::map<uint, std::map<std::string, std::string>> shown_;
    std::function<void(const std::map<std::string, std::string>&)> activationHandler_;
};

}  // namespace nuvlo::platformgui
