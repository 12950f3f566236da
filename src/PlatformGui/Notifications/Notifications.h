#pragma once

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace nuvlo::platformgui {

// A local notification as the program shows it.
struct Notification {
    std::string title;
    std::string subtitle;
    std::string body;
    bool playsSound = true;
    // Carried back to the activation handler when the user clicks the notification.
    std::map<std::string, std::string> userInfo;
};

// The desktop's notification service.
class Notifications {
public:
    virtual ~Notifications() = default;
    // Whether notifications can be shown at all in this session.
    virtual QCoro::Task<bool> isAvailable() = 0;
    // Shows the notification; throws PlatformGuiError when the service refuses or is missing.
    virtual QCoro::Task<std::uint32_t> send(Notification notification) = 0;
    virtual void setActivationHandler(std::function<void(const std::map<std::string, std::string>& userInfo)> handler) = 0;
};

}  // namespace nuvlo::platformgui
