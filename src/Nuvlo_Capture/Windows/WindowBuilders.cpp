#include "Nuvlo_Capture/Windows/WindowBuilders.h"

#include "Nuvlo_Capture/Shell/ShellDelegate.h"
#include "Nuvlo_Capture/Windows/OnboardingView.h"
#include "Nuvlo_Capture/Windows/PermissionRequestView.h"

namespace nuvlo::capture {

namespace {

// The dependencies' opener, or the window manager's when none is given.
std::function<void(AppWindow)> opener(const WindowManager::SharedObjects& shared, const WindowDependencies& dependencies) {
    if (dependencies.openWindow) return dependencies.openWindow;
    WindowManager* manager = shared.windowManager;
    return [manager](AppWindow window) {
        if (manager) manager->open(window);
    };
}

QString desktopShortcutSettingsName(const ShellDelegate& delegate) {
    const platformgui::DesktopShortcutSettings* desktop = delegate.desktopShortcutSettings();
    return desktop ? desktop->desktopName() : QString();
}

}  // namespace

QWidget* makeOnboardingView(const WindowManager::SharedObjects& shared, const WindowDependencies& dependencies) {
    return new OnboardingView({dependencies.store, dependencies.permissions, dependencies.telemetry, opener(shared, dependencies),
                               dependencies.openURL, dependencies.publicSite, dependencies.settings,
                               dependencies.shellDelegate.desktopShortcutCommand(), desktopShortcutSettingsName(dependencies.shellDelegate)});
}

QWidget* makePermissionRequestView(const WindowManager::SharedObjects&, const WindowDependencies& dependencies) {
    return new PermissionRequestView(dependencies.permissions);
}

}  // namespace nuvlo::capture
