#pragma once

// The pages of the settings window, in their order, with their titles, icons and categories.

#include <QString>

#include <span>
#include <vector>

#include "Nuvlo_Capture/App/AppStore.h"

namespace nuvlo::capture {

enum class SettingsCategory { account, appSettings, other };

struct SettingsRouteInfo {
    SettingsRoute route;
    const char* title;
    SettingsCategory category;
};

std::span<const SettingsRouteInfo> settingsRoutes();
const SettingsRouteInfo& infoOf(SettingsRoute route);
// The sidebar section's header: "App Settings" for the app settings, none for the others.
QString sectionHeader(SettingsCategory category);
std::vector<SettingsRoute> routesOf(SettingsCategory category);
// "General settings" and so on: the window's title.
QString windowTitleFor(SettingsRoute route);

}  // namespace nuvlo::capture
