#include "Nuvlo_Capture/Windows/SettingsRoute.h"

#include <array>

namespace nuvlo::capture {

namespace {

constexpr std::array<SettingsRouteInfo, 4> kRoutes{{
    {SettingsRoute::account, "Account", SettingsCategory::account},
    {SettingsRoute::general, "General", SettingsCategory::appSettings},
    {SettingsRoute::capture, "Capture", SettingsCategory::appSettings},
    {SettingsRoute::about, "About", SettingsCategory::other},
}};

}  // namespace

std::span<const SettingsRouteInfo> settingsRoutes() { return kRoutes; }

const SettingsRouteInfo& infoOf(SettingsRoute route) {
    for (const auto& info : kRoutes) {
        if (info.route == route) return info;
    }
    return kRoutes[1];
}

QString sectionHeader(SettingsCategory category) {
    return category == SettingsCategory::appSettings ? QStringLiteral("App Settings") : QString();
}

std::vector<SettingsRoute> routesOf(SettingsCategory category) {
    std::vector<SettingsRoute> routes;
    for (const auto& info : kRoutes) {
        if (info.category == category) routes.push_back(info.route);
    }
    return routes;
}

QString windowTitleFor(SettingsRoute route) {
    // "About settings" would name settings that are not there: the page tells about the program.
    if (route == SettingsRoute::about) return QStringLiteral("About Nuvlo Capture");
    return QString::fromUtf8(infoOf(route).title) + QStringLiteral(" settings");
}

}  // namespace nuvlo::capture
