/*
 * Drives the updater through its schedule, its user-requested checks and its stored preference,
 * with no network and no real waiting. A manual clock sets off the scheduled checks, a scripted
 * source supplies the feed or an error, and a recording driver keeps what the user would have been
 * told. The source answers without suspending, so a check is over by the time the call that set it
 * off returns, and the tests can look at the results on the next line. Body and failure may be
 * changed between checks, since they are read at each fetch.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QUrl>

#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <filesystem>

#include "NuvloRuntime/ManualClock.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Platform/Updates/UpdateFeedSource.h"
#include "Platform/Updates/Updater.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::platform::AppcastItem;
using nuvlo::platform::UpdateError;
using nuvlo::platform::Updater;
using nuvlo::platform::UpdaterConfiguration;

const char* kFeedURL = "https://updates.example.com/appcast.xml";

// The entry has a version but no short version, and its text is inserted into the XML unescaped.
QByteArray feedWith(const std::string& version) {
    return QByteArray::fromStdString(
        "<rss xmlns:appcast=\"urn:nuvlo:appcast\"><channel><item><link>https://example.com/download</link>"
        "<appcast:version>" + version + "</appcast:version></item></channel></rss>");
}

class TableSource final : public nuvlo::platform::UpdateFeedSource {
public:
    QByteArray body;
    // Takes precedence over body and stays in force for later fetches until it is reset.
    std::optional<UpdateError> failure;
    std::vector<std::string> fetched;

    // The address is noted before anything can fail, so fetched counts attempts and not successes.
    // As this is a coroutine, the exception is stored in the task and reaches the caller when the
    // task is awaited.
    QCoro::Task<QByteArray> fetch(QUrl url) override {
        fetched.push_back(url.toString().toStdString());
        if (failure) throw *failure;
        co_return QByteArray(body);  // a copy: the feed is served again on the next check
    }
};

// All callbacks write to one list, so a test can check their order and also that nothing else was
// shown. Errors are recorded by the number of their kind.
class RecordingDriver final : public nuvlo::platform::UpdaterUserDriver {
public:
    std::vector<std::string> events;
    void showUpdateFound(const AppcastItem& item, bool userInitiated) override {
        events.push_back((userInitiated ? "found by user " : "found on schedule ") + item.version);
    }
    void showUpdateNotFound() override { events.push_back("not found"); }
    void showUpdaterError(const UpdateError& error) override {
        events.push_back("error " + std::to_string(static_cast<int>(error.kind())));
    }
};

// The first check is due after one minute and further ones every 24 hours; the times advanced in
// the tests are chosen to match. No preference store is set here, so a test that needs one adds
// it.
UpdaterConfiguration configuration(const std::string& running, bool automatic = true) {
    UpdaterConfiguration result;
    result.feedURL = QUrl(kFeedURL);
    result.currentVersion = running;
    result.automaticallyChecksForUpdates = automatic;
    result.checkInterval = 24h;
    result.firstScheduledCheckDelay = 1min;
    return result;
}

// As fixture members these outlive the updaters, which are local to the tests and work with them
// until destroyed.
struct UpdaterFixture : ::testing::Test {
    nuvlo::runtime::ManualClock clock;
    TableSource source;
    RecordingDriver driver;
};

TEST_F(UpdaterFixture, ScheduledChecksRunAfterTheFirstDelayAndThenEveryInterval) {
    source.body = feedWith("1.10.0");
    Updater updater(configuration("1.9.0"), clock, source, driver);
    // At 59 s nothing may have happened; the next second completes the one-minute delay and brings
    // the first fetch.
    clock.advance(59s);
    EXPECT_TRUE(source.fetched.empty());
    clock.advance(1s);
    EXPECT_EQ(source.fetched, std::vector<std::string>{kFeedURL});
    EXPECT_EQ(driver.events, std::vector<std::string>{"found on schedule 1.10.0"});
    // The second check finds the same version and reports it again: having been shown once does
    // not silence an update.
    clock.advance(24h);
    EXPECT_EQ(source.fetched.size(), 2u);
    EXPECT_EQ(driver.events.size(), 2u);
    EXPECT_TRUE(updater.canCheckForUpdates());
}

TEST_F(UpdaterFixture, TurningAutomaticChecksOffStopsTheScheduleAndOnStartsItAgain) {
    source.body = feedWith("2.0");
    Updater updater(configuration("1.0"), clock, source, driver);
    int changes = 0;
    auto subscription = updater.changed.subscribe([&] { ++changes; });
    updater.setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
    // Setting the value it already has is not a change, so the count stays at 1.
    updater.setAutomaticallyChecksForUpdates(false);
    EXPECT_EQ(changes, 1);
    // With the schedule running, 72 hours would have brought three checks, at 1 minute, 24 h 1 min
    // and 48 h 1 min.
    clock.advance(72h);
    EXPECT_TRUE(source.fetched.empty());
    updater.setAutomaticallyChecksForUpdates(true);
    // Switching back on starts with the short first delay again, not with a full interval.
    clock.advance(1min);
    EXPECT_EQ(source.fetched.size(), 1u);
}

TEST_F(UpdaterFixture, TheUsersAutomaticCheckChoiceOutlivesTheRun) {
    // The process id keeps test runs going on at the same time out of each other's folder, and
    // clearing it first removes what an earlier process with the same id may have left.
    const auto folder = std::filesystem::temp_directory_path() / ("updater-preferences-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    source.body = feedWith("1.0");
    {
        // Declared before the updater, so it is destroyed after it. Both are gone at the end of
        // the block, which means the store opened next can know the choice only from the folder.
        nuvlo::platform::UserDefaults preferences(folder);
        auto settings = configuration("1.0", true);
        settings.preferences = &preferences;
        Updater updater(settings, clock, source, driver);
        EXPECT_TRUE(updater.automaticallyChecksForUpdates());  // the default until the user chooses
        updater.setAutomaticallyChecksForUpdates(false);
    }
    nuvlo::platform::UserDefaults reopened(folder);
    // The configuration asks for automatic checks once more, so the false expected below shows
    // that the stored choice outranks it.
    auto settings = configuration("1.0", true);
    settings.preferences = &reopened;
    Updater next(settings, clock, source, driver);
    EXPECT_FALSE(next.automaticallyChecksForUpdates());
    clock.advance(48h);
    EXPECT_TRUE(source.fetched.empty());
    std::filesystem::remove_all(folder);
}

// Two outcomes that a user-requested check would report are passed over in silence here: a feed
// with nothing newer, then a failed fetch a day later. The two fetches prove that both checks did
// run.
TEST_F(UpdaterFixture, ScheduledChecksTellTheUserOnlyOfUpdates) {
    Updater updater(configuration("1.9.0"), clock, source, driver);
    source.body = feedWith("1.9.0");
    clock.advance(1min);
    source.failure = UpdateError(UpdateError::Kind::network, "down", true);
    clock.advance(24h);
    EXPECT_EQ(source.fetched.size(), 2u);
    EXPECT_TRUE(driver.events.empty());
    EXPECT_TRUE(updater.canCheckForUpdates());
}

TEST_F(UpdaterFixture, ChecksTheUserAskedForReportEveryOutcome) {
    // Automatic checks are off, so every event comes from an explicit call.
    Updater updater(configuration("1.9.0", false), clock, source, driver);
    source.body = feedWith("1.10");
    updater.checkForUpdates();
    source.body = feedWith("1.9");
    updater.checkForUpdates();
    source.body = "<rss><channel><item>";
    updater.checkForUpdates();
    // The broken body is still in place, but the failure wins, so the last event is this error and
    // not a second malformed feed.
    source.failure = UpdateError(UpdateError::Kind::insecureFeedURL, "http");
    updater.checkForUpdates();
    const auto malformed = std::to_string(static_cast<int>(UpdateError::Kind::malformedFeed));
    const auto insecure = std::to_string(static_cast<int>(UpdateError::Kind::insecureFeedURL));
    EXPECT_EQ(driver.events,
              (std::vector<std::string>{"found by user 1.10", "not found", "error " + malformed, "error " + insecure}));
}

TEST_F(UpdaterFixture, ARunningVersionThatIsNoVersionNumberFetchesNothing) {
    Updater updater(configuration("dev-build", false), clock, source, driver);
    // The running version is examined before the source is asked. The error goes two ways: it is
    // shown through the driver and also thrown to whoever awaits the check.
    EXPECT_THROW(nuvlo::testing::runTask(updater.check(true)), UpdateError);
    EXPECT_TRUE(source.fetched.empty());
    EXPECT_EQ(driver.events,
              std::vector<std::string>{"error " + std::to_string(static_cast<int>(UpdateError::Kind::invalidVersion))});
}

}  // namespace
