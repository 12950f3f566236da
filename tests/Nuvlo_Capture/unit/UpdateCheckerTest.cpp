#include <gtest/gtest.h>

#include <QByteArray>
#include <QUrl>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Updates/UpdateChecker.h"
#include "Nuvlo_Capture/Updates/UpdateMenuItem.h"
#include "NuvloRuntime/ManualClock.h"
#include "Platform/Updates/UpdateError.h"
#include "Platform/Updates/UpdateFeedSource.h"

namespace {

using namespace std::chrono_literals;
using namespace nuvlo::capture;
using nuvlo::platform::AppcastFeed;
using nuvlo::platform::UpdateError;

const char* kFeed = "https://updates.example.com/appcast.xml";
const char* kReinstallFeed = "https://updates.example.com/legacy.xml";
const char* kDownloadPage = "https://example.com/download";

std::string feed(const std::string& version, const std::string& link = "https://example.com/release") {
    return "<rss xmlns:appcast=\"urn:nuvlo:appcast\"><channel><item><link>" + link + "</link><appcast:version>" +
           version + "</appcast:version></item></channel></rss>";
}

class TableSource final : public nuvlo::platform::UpdateFeedSource {
public:
    std::map<std::string, std::string> feeds;
    std::vector<std::string> fetched;
    QCoro::Task<QByteArray> fetch(QUrl url) override {
        const auto address = url.toString().toStdString();
        fetched.push_back(address);
        const auto found = feeds.find(address);
        if (found == feeds.end()) throw UpdateError(UpdateError::Kind::network, "404");
        co_return QByteArray::fromStdString(found->second);
    }
};

struct UpdateCheckerFixture : ::testing::Test {
    nuvlo::runtime::ManualClock clock;
    TableSource source;
    std::vector<std::string> opened;

    std::unique_ptr<UpdateChecker> makeChecker(const std::string& version, bool automatic = true) {
        UpdateCheckerConfiguration configuration;
        configuration.updater.feedURL = QUrl(kFeed);
        configuration.updater.currentVersion = version;
        configuration.updater.automaticallyChecksForUpdates = automatic;
        configuration.updater.checkInterval = 24h;
        configuration.updater.firstScheduledCheckDelay = 1min;
        configuration.reinstallFeedURL = QUrl(kReinstallFeed);
        configuration.downloadPageURL = QUrl(kDownloadPage);
        return std::make_unique<UpdateChecker>(configuration, clock, source, [this](const QUrl& url) {
            opened.push_back(url.toString().toStdString());
            return true;
        });
    }
};

TEST(UpdateCheckerRules, TheReinstallCheckRunsOnlyForOldVersions) {
    struct Case {
        const char* version;
        bool runs;
    };
    for (const auto& [version, runs] : std::vector<Case>{{"0.1.5", true},
                                                         {"0.1.9", true},
                                                         {"1.1", true},
                                                         {"1.0.0", true},
                                                         {"1.beta", true},
                                                         {"x.1", true},
                                                         {"0.2.0", false},
                                                         {"1.2", false},
                                                         {"2.0", false},
                                                         {"1", false},
                                                         {"", false}}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(UpdateChecker::needsReinstallCheck(version), runs);
    }
}

TEST_F(UpdateCheckerFixture, AFeedWithTheMarkerAsksForAReinstall) {
    source.feeds[kReinstallFeed] = "<rss xmlns:appcast=\"urn:nuvlo:appcast\"><channel><item>"
                                   "<appcast:shortVersionString>0.2.0</appcast:shortVersionString></item></channel></rss>";
    auto old = makeChecker("0.1.9", false);
    EXPECT_TRUE(old->shouldReinstallToUpdate.get());

    source.fetched.clear();
    auto current = makeChecker("0.2.0", false);
    EXPECT_TRUE(source.fetched.empty());
    EXPECT_FALSE(current->shouldReinstallToUpdate.get());

    source.feeds[kReinstallFeed] = feed("0.2.1");
    EXPECT_FALSE(makeChecker("0.1.9", false)->shouldReinstallToUpdate.get());
    source.feeds.erase(kReinstallFeed);
    EXPECT_FALSE(makeChecker("0.1.9", false)->shouldReinstallToUpdate.get());
}

TEST_F(UpdateCheckerFixture, AScheduledFindAnnouncesTheUpdateAndShowsTheMenuItem) {
    source.feeds[kFeed] = feed("2.1.0");
    auto checker = makeChecker("2.0.0");
    UpdateMenuItem item(*checker);
    int announced = 0;
    auto subscription = checker->applicationWillShowUpdate.subscribe([&] { ++announced; });
    clock.advance(1min);
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(item.showingUpdates.get());
    ASSERT_TRUE(checker->availableUpdate.get().has_value());
    EXPECT_EQ(checker->availableUpdate.get()->version, "2.1.0");
    EXPECT_TRUE(opened.empty());  // the user has not asked yet

    item.activate();  // "A new version is available: update now"
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/release"});
    ASSERT_TRUE(checker->notice.get().has_value());
    EXPECT_TRUE(checker->notice.get()->userInitiated);
}

TEST_F(UpdateCheckerFixture, AnInstallationToReplaceGetsNoMenuItem) {
    source.feeds[kReinstallFeed] = feed("0.2.0");
    source.feeds[kFeed] = feed("1.5");
    auto checker = makeChecker("1.1");
    ASSERT_TRUE(checker->shouldReinstallToUpdate.get());
    UpdateMenuItem item(*checker);
    clock.advance(1min);
    EXPECT_FALSE(item.showingUpdates.get());
}

TEST_F(UpdateCheckerFixture, ACheckTheUserAskedForOpensOnlyAnHttpsDownloadPage) {
    struct Case {
        const char* name;
        std::string feed;
        std::vector<std::string> opened;
        UpdateNotice::Kind notice;
    };
    const std::vector<Case> cases{
        {"https link of the entry", feed("3.0", "https://example.com/v3"), {"https://example.com/v3"},
         UpdateNotice::Kind::updateAvailable},
        {"plain http link: the deployment's page", feed("3.0", "http://example.com/v3"), {kDownloadPage},
         UpdateNotice::Kind::updateAvailable},
        {"no link: the deployment's page", feed("3.0", ""), {kDownloadPage}, UpdateNotice::Kind::updateAvailable},
        {"nothing newer", feed("2.0"), {}, UpdateNotice::Kind::upToDate},
        {"older", feed("1.9.9"), {}, UpdateNotice::Kind::upToDate},
        {"broken feed", "<rss>", {}, UpdateNotice::Kind::failed},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        opened.clear();
        source.feeds[kFeed] = test.feed;
        auto checker = makeChecker("2.0", false);
        int announced = 0;
        auto subscription = checker->applicationWillShowUpdate.subscribe([&] { ++announced; });
        checker->checkForUpdates();
        EXPECT_EQ(opened, test.opened);
        EXPECT_EQ(announced, 0);
        ASSERT_TRUE(checker->notice.get().has_value());
        EXPECT_EQ(checker->notice.get()->kind, test.notice);
    }
}

TEST_F(UpdateCheckerFixture, TheAutomaticCheckSwitchPassesThroughWithoutEcho) {
    source.feeds[kFeed] = feed("2.0");
    auto checker = makeChecker("2.0", true);  // too new for the reinstall check: no fetch at start
    EXPECT_TRUE(checker->automaticallyChecksForUpdates.get());
    EXPECT_FALSE(checker->automaticallyDownloadsUpdates.get());
    EXPECT_EQ(checker->updateCheckInterval.get(), 86400.0);
    EXPECT_TRUE(checker->canCheckForUpdates.get());

    std::vector<bool> seen;
    auto subscription = checker->automaticallyChecksForUpdates.subscribe([&](bool on) { seen.push_back(on); });
    checker->automaticallyChecksForUpdates.set(false);  // the settings page's switch
    EXPECT_FALSE(checker->updater().automaticallyChecksForUpdates());
    EXPECT_EQ(seen, std::vector<bool>{false});  // no second write flowing back
    clock.advance(48h);
    EXPECT_TRUE(source.fetched.empty());

    checker->updater().setAutomaticallyChecksForUpdates(true);  // the updater's own change
    EXPECT_TRUE(checker->automaticallyChecksForUpdates.get());
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

}  // namespace
