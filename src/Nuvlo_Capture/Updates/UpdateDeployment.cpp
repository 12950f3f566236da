#include "Nuvlo_Capture/Updates/UpdateDeployment.h"

#include <QDesktopServices>

#include "NuvloDeployment.h"

namespace nuvlo::capture {

UpdateCheckerConfiguration buildUpdateConfiguration(std::string currentVersion, platform::UserDefaults* preferences) {
    UpdateCheckerConfiguration configuration;
    configuration.updater.feedURL = QUrl(QString::fromUtf8(deployment::updateFeedURL));
    configuration.updater.currentVersion = std::move(currentVersion);
    configuration.updater.automaticallyChecksForUpdates = deployment::updateAutomaticChecks;
    configuration.updater.preferences = preferences;
    configuration.updater.checkInterval = std::chrono::seconds(deployment::updateCheckIntervalSeconds);
    configuration.reinstallFeedURL = QUrl(QString::fromUtf8(deployment::reinstallFeedURL));
    configuration.downloadPageURL = QUrl(QString::fromUtf8(deployment::downloadPageURL));
    return configuration;
}

UpdateChecker::URLOpener browserURLOpener() {
    return [](const QUrl& url) { return url.scheme() == QLatin1String("https") && QDesktopServices::openUrl(url); };
}

}  // namespace nuvlo::capture
