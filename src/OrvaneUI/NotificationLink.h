#pragma once

// The link a clicked notification opens. A notification's user info comes back from the
// notification server, so its "link" is checked before anything opens it: only an http or https
// link to the deployment's web application (the host, and the port when the deployment names
// one) is handed to the desktop's browser through QDesktopServices, never to a shell.

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace orvane::ui {

// The key of the link in a notification's user info.
inline constexpr const char* kNotificationLinkKey = "link";

// The link of `userInfo` when it may be opened, else nothing. `webApplicationHost` is "host" or
// "host:port".
std::optional<QUrl> notificationLink(const QVariantMap& userInfo, const QString& webApplicationHost);

// Opens the link when it may be opened; true when it was handed to the browser.
bool openNotificationLink(const QVariantMap& userInfo, const QString& webApplicationHost);

}  // namespace orvane::ui
