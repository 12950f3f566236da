#pragma once

// Our stand-in for an update framework: it reads the update feed on a schedule or when the user
// asks, compares the newest entry with the running version and tells its user driver. It never
// downloads or installs anything: on Linux the user takes the new version from the download page
// or from the distribution's package manager.

#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "NuvloRuntime/Clock.h"
#include "NuvloRuntime/Published.h"
#include "Platform/Updates/AppcastFeed.h"
#include "Platform/Updates/UpdateError.h"

namespace nuvlo::platform {

class UpdateFeedSource;
class UserDefaults;

struct UpdaterConfiguration {
    // Where the updater keeps the user's automatic-check choice (kAutomaticChecksKey); without
    // one the choice lasts for the run.
    static constexpr std::string_view kAutomaticChecksKey = "automaticallyChecksForUpdates";

    QUrl feedURL;
    std::string currentVersion;
    // The default until the user has chosen.
    bool automaticallyChecksForUpdates = true;
    UserDefaults* preferences = nullptr;
    runtime::Duration checkInterval = std::chrono::hours(24);
    // A scheduled check also runs this long after start, so a program left running for days and
    // one started every morning both hear of updates.
    runtime::Duration firstScheduledCheckDelay = std::chrono::minutes(1);
};

// How the updater reaches the person using the program.
class UpdaterUserDriver {
public:
    virtual ~UpdaterUserDriver() = default;
    // A newer version is in the feed; `userInitiated` tells whether the user asked for the check.
    virtual void showUpdateFound(const AppcastItem& item, bool userInitiated) = 0;
    // A check the user asked for found nothing newer.
    virtual void showUpdateNotFound() = 0;
    // A check the user asked for failed. (Scheduled checks that fail are only logged.)
    virtual void showUpdaterError(const UpdateError& error) = 0;
};

class Updater {
public:
    // `source` and `driver` must outlive the updater and the checks it started.
    Updater(UpdaterConfiguration configuration, runtime::Clock& clock, UpdateFeedSource& source,
            UpdaterUserDriver& driver);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Told after any of the values below changes.
    runtime::ChangeSignal changed;

    bool automaticallyChecksForUpdates() const noexcept { return automaticChecks_; }
    // Starts or stops the scheduled checks.
    void setAutomaticallyChecksForUpdates(bool on);
    // This updater never downloads on its own.
    bool automaticallyDownloadsUpdates() const noexcept { return false; }
    runtime::Duration updateCheckInterval() const noexcept { return configuration_.checkInterval; }
    // False while a check runs.
    bool canCheckForUpdates() const noexcept { return !checking_; }

    // A check the user asked for; does nothing while another check runs.
    void checkForUpdates();

    // One check: the newer entry, if any, after the driver has been told. Throws UpdateError
    // (also when another check runs: then nothing is fetched).
    QCoro::Task<std::optional<AppcastItem>> check(bool userInitiated);

private:
    void schedule();
    void runScheduledCheck();
    void setChecking(bool checking);

    UpdaterConfiguration configuration_;
    runtime::Clock& clock_;
    UpdateFeedSource& source_;
    UpdaterUserDriver& driver_;
    std::optional<VersionNumber> currentVersion_;
    bool automaticChecks_;
    bool checking_ = false;
    runtime::TimerHandle firstCheck_;
    runtime::TimerHandle repeatingChecks_;
    // Checks still running when the updater goes see it expire and touch nothing.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace nuvlo::platform
