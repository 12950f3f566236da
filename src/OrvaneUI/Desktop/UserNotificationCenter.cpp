#include "OrvaneUI/Desktop/UserNotificationCenter.h"

#include <exception>

#include "NuvloRuntime/Logging.h"
#include "OrvaneEssentials/SharedInstance.h"
#include "PlatformGui/Notifications/Notifications.h"

namespace orvane::ui {

namespace {

orvane::essentials::SharedInstance<UserNotificationCenter>& slot() {
    static orvane::essentials::SharedInstance<UserNotificationCenter> instance(
        "No notification center has been installed (UserNotificationCenter::setShared).");
    return instance;
}

// Runs the send to its end; the service outlives every send (it lives for the whole run).
QCoro::Task<void> deliver(nuvlo::platformgui::Notifications& service, nuvlo::platformgui::Notification notification) {
    try {
        auto sending = service.send(std::move(notification));
        co_await std::move(sending);
    } catch (const std::exception& error) {
        nuvlo::runtime::logError(*nuvlo::runtime::logger("Notifications"), error, "Notification not shown");
    }
}

}  // namespace

UserNotificationCenter::UserNotificationCenter(nuvlo::platformgui::Notifications& service) : service_(service) {
    service_.setActivationHandler([this](const std::map<std::string, std::string>& userInfo) {
        if (delegate_ != nullptr) delegate_->didReceiveNotificationResponse(userInfo);
    });
}

UserNotificationCenter::~UserNotificationCenter() { service_.setActivationHandler({}); }

UserNotificationCenter& UserNotificationCenter::shared() { return slot().get(); }

void UserNotificationCenter::setShared(std::shared_ptr<UserNotificationCenter> center) {
    slot().install(std::move(center));
}

QCoro::Task<NotificationAuthorizationStatus> UserNotificationCenter::getAuthorizationStatus() {
    const bool available = co_await service_.isAvailable();
    co_return available ? NotificationAuthorizationStatus::authorized : NotificationAuthorizationStatus::notDetermined;
}

QCoro::Task<void> UserNotificationCenter::requestAuthorization() { granted_ = co_await service_.isAvailable(); }

void UserNotificationCenter::sendNotification(const std::string& title, const std::string& subtitle,
                                              const std::string& body, bool playsSound,
                                              std::map<std::string, std::string> userInfo) {
    nuvlo::platformgui::Notification notification{title, subtitle, body, playsSound, std::move(userInfo)};
    deliver(service_, std::move(notification));
}

}  // namespace orvane::ui
