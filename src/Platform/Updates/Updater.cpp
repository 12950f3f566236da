#include "Platform/Updates/Updater.h"

#include "NuvloRuntime/Logging.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Platform/Updates/UpdateFeedSource.h"

namespace nuvlo::platform {

namespace {

std::shared_ptr<spdlog::logger> log() { return runtime::logger("Updater"); }

}  // namespace

Updater::Updater(UpdaterConfiguration configuration, runtime::Clock& clock, UpdateFeedSource& source,
                 UpdaterUserDriver& driver)
    : configuration_(std::move(configuration)),
      clock_(clock),
      source_(source),
      driver_(driver),
      currentVersion_(VersionNumber::parse(configuration_.currentVersion)),
      automaticChecks_(configuration_.preferences != nullptr
                           ? configuration_.preferences->boolean(UpdaterConfiguration::kAutomaticChecksKey)
                                 .value_or(configuration_.automaticallyChecksForUpdates)
                           : configuration_.automaticallyChecksForUpdates) {
    if (configuration_.checkInterval <= runtime::Duration::zero()) configuration_.checkInterval = std::chrono::hours(24);
    schedule();
}

Updater::~Updater() = default;

void Updater::setAutomaticallyChecksForUpdates(bool on) {
    if (on == automaticChecks_) return;
    automaticChecks_ = on;
    if (configuration_.preferences != nullptr) {
        configuration_.preferences->setBoolean(UpdaterConfiguration::kAutomaticChecksKey, on);
    }
    schedule();
    changed.notify();
}

void Updater::schedule() {
    firstCheck_.cancel();
    repeatingChecks_.cancel();
    if (!automaticChecks_) return;
    firstCheck_ = clock_.schedule(configuration_.firstScheduledCheckDelay, [this] { runScheduledCheck(); });
    repeatingChecks_ = clock_.scheduleRepeating(configuration_.checkInterval, [this] { runScheduledCheck(); });
}

void Updater::runScheduledCheck() {
    if (checking_) return;
    [](Updater* self, std::weak_ptr<int> alive) -> QCoro::Task<void> {
        try {
            co_await self->check(false);
        } catch (const UpdateError& error) {
            if (!alive.expired()) runtime::logError(*log(), error, "Scheduled update check");
        }
    }(this, lifetime_);
}

void Updater::checkForUpdates() {
    if (checking_) return;
    [](Updater* self) -> QCoro::Task<void> {
        try {
            co_await self->check(true);
        } catch (const UpdateError&) {
            // check() has told the driver.
        }
    }(this);
}

void Updater::setChecking(bool checking) {
    if (checking_ == checking) return;
    checking_ = checking;
    changed.notify();
}

QCoro::Task<std::optional<AppcastItem>> Updater::check(bool userInitiated) {
    if (checking_) throw UpdateError(UpdateError::Kind::network, "An update check is already running.", true);
    const std::weak_ptr<int> alive = lifetime_;
    if (!currentVersion_) {
        UpdateError error(UpdateError::Kind::invalidVersion,
                          "The running version '" + configuration_.currentVersion + "' is not a version number.");
        if (userInitiated) driver_.showUpdaterError(error);
        throw error;
    }
    setChecking(true);
    QByteArray body;
    try {
        const QUrl url = configuration_.feedURL;
        body = co_await source_.fetch(url);
    } catch (const UpdateError& error) {
        if (alive.expired()) throw;
        setChecking(false);
        if (userInitiated) driver_.showUpdaterError(error);
        throw;
    }
    if (alive.expired()) co_return std::nullopt;
    setChecking(false);
    std::optional<AppcastItem> update;
    try {
        const auto feed = AppcastFeed::parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
        if (feed.skippedItems > 0) log()->info("The update feed has {} entries without a usable version", feed.skippedItems);
        update = feed.updateNewerThan(*currentVersion_);
    } catch (const UpdateError& error) {
        if (userInitiated) driver_.showUpdaterError(error);
        throw;
    }
    if (update) {
        log()->info("Version {} is available (running {})", update->shortVersion, configuration_.currentVersion);
        driver_.showUpdateFound(*update, userInitiated);
    } else if (userInitiated) {
        driver_.showUpdateNotFound();
    }
    co_return update;
}

}  // namespace nuvlo::platform
