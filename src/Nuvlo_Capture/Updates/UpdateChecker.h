#pragma once

// The application's view of update checking. It runs our feed reader (platform::Updater),
// mirrors its settings into published properties that the tray menu and the general settings
// page bind to, and passes the automatic-check choice back to it. When a check finds a newer
// version the program does not install it: it tells the user (availableUpdate, notice) and opens
// the download page; distribution packages update through the package manager.
//
// "ApplicationWillShowUpdate" (applicationWillShowUpdate below) is announced when a check the
// user did not ask for found an update; the tray menu shows its update item then
// (UpdateMenuItem).

#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "NuvloRuntime/Clock.h"
#include "NuvloRuntime/Published.h"
#include "Platform/Updates/AppcastFeed.h"
#include "Platform/Updates/Updater.h"

namespace nuvlo::platform {
class UpdateFeedSource;
}

namespace nuvlo::capture {

inline constexpr std::string_view kApplicationWillShowUpdate = "ApplicationWillShowUpdate";

struct UpdateCheckerConfiguration {
    platform::UpdaterConfiguration updater;
    // The feed whose entry for version 0.2.0 marks installations that must be replaced by a fresh
    // download; empty: no such check.
    QUrl reinstallFeedURL;
    // Opened when an update is found and the feed's entry has no https link of its own.
    QUrl downloadPageURL;
};

// What the user is told after a check.
struct UpdateNotice {
    enum class Kind { updateAvailable, upToDate, failed };
    Kind kind = Kind::upToDate;
    bool userInitiated = false;
    std::optional<platform::AppcastItem> item;  // updateAvailable
    std::string errorText;                      // failed
};

class UpdateChecker final : private platform::UpdaterUserDriver {
public:
    // Opens a URL in the user's browser; true when it could.
    using URLOpener = std::function<bool(const QUrl&)>;

    // `source` must outlive the checker. The reinstall check starts at once when the running
    // version calls for it.
    UpdateChecker(UpdateCheckerConfiguration configuration, runtime::Clock& clock, platform::UpdateFeedSource& source,
                  URLOpener openURL);
    ~UpdateChecker() override;
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    runtime::ChangeSignal changed;
    // The settings page's "Check for updates automatically"; setting it passes the value on.
    runtime::Published<bool> automaticallyChecksForUpdates{changed, false};
    runtime::Published<bool> automaticallyDownloadsUpdates{changed, false};
    runtime::Published<double> updateCheckInterval{changed, 0.0};  // seconds
    // "Check for updates now" is enabled only while this holds.
    runtime::Published<bool> canCheckForUpdates{changed, false};
    // This installation must be replaced by a fresh download ("Go to Download").
    runtime::Published<bool> shouldReinstallToUpdate{changed, false};
    // The newest version a check found, until a later check finds none.
    runtime::Published<std::optional<platform::AppcastItem>> availableUpdate{changed};
    // The last check's outcome for the user: the shell shows it.
    runtime::Published<std::optional<UpdateNotice>> notice{changed};
    // "ApplicationWillShowUpdate".
    runtime::ChangeSignal applicationWillShowUpdate;

    // Hides the update section of the settings page when true; never true in this program.
    static constexpr bool isFake = false;

    // What a check the user asked for does with a newer version.
    enum class WhenFound {
        openDownloadPage,  // the menu's update item: the user already chose to update
        tellOnly,          // "Check for updates now": the notice answers; the user decides
    };
    // A check the user asked for; its outcome lands in `notice` either way.
    void checkForUpdates(WhenFound whenFound = WhenFound::openDownloadPage);

    // Opens the found update's https link, else the deployment's download page; false when
    // neither is an https address or no browser could be started.
    bool openDownloadPage();

    // Whether the running version needs the reinstall check: major part at most 1 and, when the
    // second part is a number, that number at most 1. Versions without a second part do not.
    static bool needsReinstallCheck(std::string_view version);
    // Whether a reinstall feed marks this installation: an entry whose short version is 0.2.0.
    static bool feedMarksReinstall(const platform::AppcastFeed& feed);

    // The reinstall check (run by the constructor when needed); failures leave the flag false.
    QCoro::Task<void> fetchReinstallFlag();

    platform::Updater& updater() noexcept { return *updater_; }

private:
    void showUpdateFound(const platform::AppcastItem& item, bool userInitiated) override;
    void showUpdateNotFound() override;
    void showUpdaterError(const platform::UpdateError& error) override;
    void mirrorUpdater();

    UpdateCheckerConfiguration configuration_;
    platform::UpdateFeedSource& source_;
    URLOpener openURL_;
    std::unique_ptr<platform::Updater> updater_;
    runtime::Subscription updaterSubscription_;
    runtime::Subscription automaticChecksSubscription_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    WhenFound whenFound_ = WhenFound::openDownloadPage;
};

}  // namespace nuvlo::capture
