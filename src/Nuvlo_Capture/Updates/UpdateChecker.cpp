#include "Nuvlo_Capture/Updates/UpdateChecker.h"

#include <charconv>

#include "NuvloRuntime/Logging.h"
#include "Platform/Updates/UpdateFeedSource.h"

namespace nuvlo::capture {

namespace {

std::shared_ptr<spdlog::logger> log() { return runtime::logger("UpdateChecker"); }

std::optional<long> decimal(std::string_view text) {
    long value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return value;
}

bool isHTTPS(const QUrl& url) { return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty(); }

}  // namespace

UpdateChecker::UpdateChecker(UpdateCheckerConfiguration configuration, runtime::Clock& clock,
                             platform::UpdateFeedSource& source, URLOpener openURL)
    : configuration_(std::move(configuration)), source_(source), openURL_(std::move(openURL)) {
    platform::UpdaterUserDriver& driver = *this;
    updater_ = std::make_unique<platform::Updater>(configuration_.updater, clock, source_, driver);
    mirrorUpdater();
    updaterSubscription_ = updater_->changed.subscribe([this] { mirrorUpdater(); });
    // A value that came from the updater equals its own setting and is not written back.
    automaticChecksSubscription_ = automaticallyChecksForUpdates.subscribe([this](bool on) {
        if (updater_->automaticallyChecksForUpdates() != on) updater_->setAutomaticallyChecksForUpdates(on);
    });
    if (!configuration_.reinstallFeedURL.isEmpty() && needsReinstallCheck(configuration_.updater.currentVersion)) {
        fetchReinstallFlag();
    }
}

UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::mirrorUpdater() {
    if (automaticallyChecksForUpdates.get() != updater_->automaticallyChecksForUpdates()) {
        automaticallyChecksForUpdates.set(updater_->automaticallyChecksForUpdates());
    }
    if (automaticallyDownloadsUpdates.get() != updater_->automaticallyDownloadsUpdates()) {
        automaticallyDownloadsUpdates.set(updater_->automaticallyDownloadsUpdates());
    }
    const double interval = std::chrono::duration<double>(updater_->updateCheckInterval()).count();
    if (updateCheckInterval.get() != interval) updateCheckInterval.set(interval);
    if (canCheckForUpdates.get() != updater_->canCheckForUpdates()) canCheckForUpdates.set(updater_->canCheckForUpdates());
}

void UpdateChecker::checkForUpdates(WhenFound whenFound) {
    whenFound_ = whenFound;
    updater_->checkForUpdates();
}

bool UpdateChecker::openDownloadPage() {
    QUrl target;
    if (const auto& item = availableUpdate.get(); item && isHTTPS(QUrl(QString::fromStdString(item->link)))) {
        target = QUrl(QString::fromStdString(item->link));
    } else if (isHTTPS(configuration_.downloadPageURL)) {
        target = configuration_.downloadPageURL;
    } else {
        log()->error("No https download page to open");
        return false;
    }
    if (!openURL_ || !openURL_(target)) {
        log()->error("The download page could not be opened in a browser");
        return false;
    }
    return true;
}

void UpdateChecker::showUpdateFound(const platform::AppcastItem& item, bool userInitiated) {
    availableUpdate.set(item);
    notice.set(UpdateNotice{UpdateNotice::Kind::updateAvailable, userInitiated, item, {}});
    if (userInitiated) {
        if (whenFound_ == WhenFound::openDownloadPage) openDownloadPage();
    } else {
        applicationWillShowUpdate.notify();
    }
}

void UpdateChecker::showUpdateNotFound() {
    availableUpdate.set(std::nullopt);
    notice.set(UpdateNotice{UpdateNotice::Kind::upToDate, true, std::nullopt, {}});
}

void UpdateChecker::showUpdaterError(const platform::UpdateError& error) {
    notice.set(UpdateNotice{UpdateNotice::Kind::failed, true, std::nullopt, error.description()});
}

bool UpdateChecker::needsReinstallCheck(std::string_view version) {
    const auto dot = version.find('.');
    if (dot == std::string_view::npos) return false;
    const long major = decimal(version.substr(0, dot)).value_or(0);
    auto rest = version.substr(dot + 1);
    const auto minor = decimal(rest.substr(0, rest.find('.')));
    return major <= 1 && (!minor || *minor <= 1);
}

bool UpdateChecker::feedMarksReinstall(const platform::AppcastFeed& feed) {
    for (const auto& item : feed.items) {
        if (item.shortVersion == "0.2.0") return true;
    }
    return false;
}

QCoro::Task<void> UpdateChecker::fetchReinstallFlag() {
    const std::weak_ptr<int> alive = lifetime_;
    const QUrl url = configuration_.reinstallFeedURL;
    try {
        const QByteArray body = co_await source_.fetch(url);
        if (alive.expired()) co_return;
        const auto feed =
            platform::AppcastFeed::parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
        if (feedMarksReinstall(feed) && !shouldReinstallToUpdate.get()) shouldReinstallToUpdate.set(true);
    } catch (const platform::UpdateError& error) {
        if (!alive.expired()) runtime::logError(*log(), error, "Reinstall check");
    }
}

}  // namespace nuvlo::capture
