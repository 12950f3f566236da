#pragma once

// The kit's one entry point to local notifications. It sits on the desktop's notification
// service: desktop notification servers ask the user nothing, so "authorized" means a server is
// there to show notifications. Sending never fails the caller; a refusal is logged. A click on a
// notification reaches the delegate with the notification's user info. Linux desktops have no
// application badge: the badge calls do nothing.

#include <QCoroTask>

#include <map>
#include <memory>
#include <string>

namespace nuvlo::platformgui {
class Notifications;
}

namespace orvane::ui {

enum class NotificationAuthorizationStatus { notDetermined = 0, denied = 1, authorized = 2, provisional = 3, ephemeral = 4 };

class UserNotificationCenterDelegate {
public:
    virtual ~UserNotificationCenterDelegate() = default;
    virtual void didReceiveNotificationResponse(const std::map<std::string, std::string>& userInfo) = 0;
};

class UserNotificationCenter {
public:
    explicit UserNotificationCenter(nuvlo::platformgui::Notifications& service);
    ~UserNotificationCenter();
    UserNotificationCenter(const UserNotificationCenter&) = delete;
    UserNotificationCenter& operator=(const UserNotificationCenter&) = delete;

    // The center the composition root installed; std::logic_error when none has been installed.
    static UserNotificationCenter& shared();
    static void setShared(std::shared_ptr<UserNotificationCenter> center);

    UserNotificationCenterDelegate* delegate() const noexcept { return delegate_; }
    void setDelegate(UserNotificationCenterDelegate* delegate) { delegate_ = delegate; }

    // The answer of the last authorisation request.
    bool granted() const noexcept { return granted_; }
    int badgeLabel() const noexcept { return badgeLabel_; }
    void setBadgeLabel(int label) { badgeLabel_ = label; }

    // Authorized while the desktop's notification server is there, not determined otherwise.
    QCoro::Task<NotificationAuthorizationStatus> getAuthorizationStatus();
    // Records in granted() whether notifications can be shown.
    QCoro::Task<void> requestAuthorization();

    // Shows a notification at once; every one is new, none replaces an earlier one.
    void sendNotification(const std::string& title, const std::string& subtitle, const std::string& body,
                          bool playsSound, std::map<std::string, std::string> userInfo);

    void setBadge(int) {}
    void clearBadge() {}

private:
    nuvlo::platformgui::Notifications& service_;
    UserNotificationCenterDelegate* delegate_ = nullptr;
    bool granted_ = false;
    int badgeLabel_ = 0;
};

}  // namespace orvane::ui
