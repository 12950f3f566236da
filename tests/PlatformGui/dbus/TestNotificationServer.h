#pragma once

// A notification server of our own for the private session bus: it owns
// org.freedesktop.Notifications on a connection of its own (so calls really cross the bus),
// records every Notify call, answers with the capabilities a test chooses, and emits
// ActionInvoked and NotificationClosed on demand, as a desktop's server does when the user
// clicks or dismisses a notification.

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace nuvlo::platformgui::testing {

struct RecordedNotification {
    uint id;
    QString appName;
    uint replacesId;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout;
};

class TestNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";

    explicit TestNotificationServer(QStringList capabilities);
    ~TestNotificationServer() override;

    // False when the bus refused the name (another server owns it).
    bool isRegistered() const { return registered_; }

    void setCapabilities(QStringList capabilities) { capabilities_ = std::move(capabilities); }
    const std::vector<RecordedNotification>& notifications() const { return notifications_; }

    void invokeAction(uint id, const QString& actionKey) { emit ActionInvoked(id, actionKey); }
    void close(uint id, uint reason) { emit NotificationClosed(id, reason); }

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    QStringList GetCapabilities() const { return capabilities_; }
    void CloseNotification(uint id) { emit NotificationClosed(id, 3); }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) const;

signals:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString& actionKey);

private:
    QDBusConnection connection_;
    QStringList capabilities_;
    std::vector<RecordedNotification> notifications_;
    uint nextId_ = 1;
    bool registered_ = false;
};

}  // namespace nuvlo::platformgui::testing
