#pragma once

// Everything the application's windows use, handed over by the composition root. References
// must outlive every window built from them.

#include <QUrl>

#include <functional>
#include <string>

#include "Nuvlo_Capture/App/AppWindow.h"
#include "Nuvlo_Capture/Windows/AboutView.h"
#include "Platform/DesktopEntry/DesktopEntry.h"

namespace nuvlo::capture {

class AppSettings;
class AppStore;
class PermissionStore;
class ShellDelegate;
class ShellTelemetry;
class UpdateChecker;
class WindowStore;

struct WindowDependencies {
    WindowStore& store;
    AppStore& appStore;
    AppSettings& settings;
    PermissionStore& permissions;
    ShellTelemetry& telemetry;
    // Holds the global capture hotkey; the recorder pauses and re-grabs it through it.
    ShellDelegate& shellDelegate;
    // Null when the deployment names no update feed.
    UpdateChecker* updateChecker;
    // The program's desktop entry: launch at login writes its autostart copy.
    platform::DesktopEntry desktopEntry;
    // The running build's ID; a sign-out of a build whose ID contains "Debug" is a sandbox one.
    std::string applicationID;
    AboutInfo about;
    // The product's public web site: the sign-in page's terms and privacy links live there.
    QUrl publicSite;
    // Opens one of the application's windows (the window manager's open).
    std::function<void(AppWindow)> openWindow;
    // Opens a link in the user's browser.
    std::function<void(const QUrl&)> openURL;
};

}  // namespace nuvlo::capture
