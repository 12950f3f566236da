#include "OrvaneUI/Desktop/NotificationLink.h"

#include <QDesktopServices>

#include "NuvloRuntime/Logging.h"

namespace orvane::ui {

std::optional<QUrl> notificationLink(const NotificationUserInfo& userInfo, const QString& webApplicationHost) {
    const auto value = userInfo.find(kNotificationLinkKey);
    if (value == userInfo.end() || webApplicationHost.isEmpty()) return std::nullopt;
    const QUrl link(QString::fromStdString(value->second), QUrl::StrictMode);
    const QString scheme = link.scheme().toLower();
    if (!link.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return std::nullopt;
    if (!link.userInfo().isEmpty()) return std::nullopt;
    const QUrl allowed(QStringLiteral("http://") + webApplicationHost, QUrl::StrictMode);
    if (!allowed.isValid() || allowed.host().isEmpty()) return std::nullopt;
    if (link.host().compare(allowed.host(), Qt::CaseInsensitive) != 0) return std::nullopt;
    // Without a port of its own the deployment's host means the scheme's default port.
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    if (link.port(defaultPort) != allowed.port(defaultPort)) return std::nullopt;
    return link;
}

bool openNotificationLink(const NotificationUserInfo& userInfo, const QString& webApplicationHost) {
    const auto link = notificationLink(userInfo, webApplicationHost);
    if (!link) {
        if (userInfo.contains(kNotificationLinkKey)) {
            nuvlo::runtime::logger("Notifications")->info("Notification link refused: not a link to the web application");
        }
        return false;
    }
    return QDesktopServices::openUrl(*link);
}

}  // namespace orvane::ui
