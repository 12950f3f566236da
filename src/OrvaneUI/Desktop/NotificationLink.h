#pragma once

// The link a clicked notification opens. A notification's user info comes back from the
// notification server, so its "link" is checked before anything opens it: only an http or https
// link to the deployment's web application (the host, and the port when the deployment names
// one) is handed to the desktop's browser through QDesktopServices, never to a shell.

#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <string>

#include "OrvaneUI/Desktop/UserNotificationCenter.h"

namespace orvane::ui {

// The key of the link in a notification's user info.
inline constexpr const char* kNotificationLinkKey = "link";

// The link of `userInfo` when it may be opened, else nothing. `webApplicationHost` is "host" or
// "host:port".
using NotificationUserInfo = std::map<std::string, std::string>;

std::optional<QUrl> notificationLink(const NotificationUserInfo& userInfo, const QString& webApplicationHost);

// Opens the link when it may be opened; true when it was handed to the browser.
bool openNotificationLink(const NotificationUserInfo& userInfo, const QString& webApplicationHost);

// The delegate that opens the link of a clicked notification, for the deployment's web
// application host (configuration, e.g. "app.example.com" or "127.0.0.1:8443").
class NotificationLinkOpener final : public UserNotificationCenterDelegate {
public:
    explicit NotificationLinkOpener(QString webApplicationHost) : host_(std::move(webApplicationHost)) {}
    void didReceiveNotificationResponse(const NotificationUserInfo& userInfo) override {
        openNotificationLink(userInfo, host_);
    }

private:
    QString host_;
};

}  // namespace orvane::ui
