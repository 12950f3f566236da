// The analytics client and the update feed reader against the local service: its collector
// records the batches it accepts, its resource host serves the update feeds.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSslSocket>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "NuvloRuntime/ManualClock.h"
#include "Platform/Analytics/AnalyticsClient.h"
#include "Platform/Analytics/AnalyticsTransport.h"
#include "Platform/Network/TrustedAuthorities.h"
#include "Platform/Runtime/SystemClock.h"
#include "Platform/Updates/AppcastFeed.h"
#include "Platform/Updates/UpdateError.h"
#include "Platform/Updates/UpdateFeedSource.h"
#include "Platform/Updates/Updater.h"
#include "support/HostileTLSServer.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::platform::AnalyticsClient;
using nuvlo::platform::AnalyticsConfiguration;
using nuvlo::platform::AnalyticsError;
using nuvlo::platform::UpdateError;
using nuvlo::testing::control;
using nuvlo::testing::serviceHost;
using nuvlo::testing::waitUntil;

// The client is configured with this key, and the first test finds it again in the batch that the
// collector recorded.
const char* kWriteKey = "LocalServiceTestKey0123456789abc";

// Fixture whose tests share one local service: control() sets it up or questions it, and
// makeClient() builds a client that finds its collector through the service's settings. The reset
// before each test keeps recorded batches, planned faults and changed settings from reaching the
// next one.
class AnalyticsAndUpdatesService : public ::testing::Test {
protected:
    void SetUp() override { nuvlo::testing::resetService(); }

    // Asks the service anew on each call, so it can be polled. A missing key or a value of another
    // type gives an empty array, as Qt's JSON conversions do, which reads as no batches yet.
    static QJsonArray batches() { return control("analytics/batches").toObject().value("batches").toArray(); }

    // The client is returned without being started, so that a test can first prepare the service.
    // Its error handler captures the fixture, which outlives a client held in a test's local
    // variable.
    std::unique_ptr<AnalyticsClient> makeClient() {
        AnalyticsConfiguration configuration;
        configuration.writeKey = kWriteKey;
        configuration.settingsHost = serviceHost("resource");
        configuration.uploadHost = "127.0.0.1:1";  // the remote settings name the collector
        // Three messages make a batch, which is why the tests send exactly three: one identify and
        // two tracks, or A, B and C.
        configuration.flushAt = 3;
        // Short enough for two failed attempts and a third to fit in a test that runs on the real
        // clock.
        configuration.initialRetryDelay = 50ms;
        auto client = std::make_unique<AnalyticsClient>(configuration, nuvlo::platform::systemClock(),
                                                        std::make_unique<nuvlo::platform::NetworkAnalyticsTransport>(),
                                                        "anonymous-installation");
        client->setErrorHandler([this](const AnalyticsError& error) { errors.push_back(error.kind()); });
        return client;
    }

    std::vector<AnalyticsError::Kind> errors;
};

TEST_F(AnalyticsAndUpdatesService, BatchesArriveAtTheCollectorInOrder) {
    auto client = makeClient();
    client->start();
    // Until the settings have arrived the client still has the placeholder upload address, so the
    // messages are sent only after the change of host.
    ASSERT_TRUE(waitUntil([&] { return client->uploadHost() == serviceHost("resource"); }));
    client->identify("0123456789abcdef0123456789abcdef");
    client->track("START_CAPTURE", {{"username", "0123456789abcdef0123456789abcdef"},
                                    {"source", {{"mouseClick", boost::json::object()}}}});
    client->track("OPEN_SETTINGS", {{"username", "0123456789abcdef0123456789abcdef"}});
    // Nothing calls flush() here: the third message alone reaches the threshold and sends the
    // batch.
    ASSERT_TRUE(waitUntil([] { return !batches().isEmpty(); }));
    const auto batch = batches().at(0).toObject();
    EXPECT_EQ(batch.value("writeKey").toString().toStdString(), kWriteKey);
    const auto messages = batch.value("batch").toArray();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages.at(0).toObject().value("type").toString(), "identify");
    EXPECT_EQ(messages.at(1).toObject().value("event").toString(), "START_CAPTURE");
    // The source travels as an object whose single key names the case, with an empty object as its
    // value.
    EXPECT_EQ(messages.at(1).toObject().value("properties").toObject().value("source").toObject().keys(),
              QStringList{"mouseClick"});
    EXPECT_EQ(messages.at(2).toObject().value("event").toString(), "OPEN_SETTINGS");
    // The installation's anonymous ID stays on messages sent after identify().
    EXPECT_EQ(messages.at(2).toObject().value("anonymousId").toString(), "anonymous-installation");
    EXPECT_TRUE(errors.empty());
}

TEST_F(AnalyticsAndUpdatesService, ABatchTheCollectorFailsIsDeliveredOnRetry) {
    // The fault covers two requests and is set before the client starts: attempts one and two get
    // a 503, and the third is accepted.
    control("fault", QJsonObject{{"path", "/v1/batch"}, {"mode", "status"}, {"status", 503}, {"count", 2}});
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(waitUntil([&] { return client->uploadHost() == serviceHost("resource"); }));
    for (const char* name : {"A", "B", "C"}) client->track(name, {{"username", "unknown"}});
    ASSERT_TRUE(waitUntil([] { return !batches().isEmpty(); }));
    // Three attempts leave one recorded batch, since the collector keeps only what it accepts; a
    // second one would mean a duplicate delivery.
    EXPECT_EQ(batches().size(), 1);
    EXPECT_EQ(batches().at(0).toObject().value("batch").toArray().size(), 3);
    // One error for each refused attempt, and none for the one that succeeded.
    EXPECT_EQ(errors, (std::vector<AnalyticsError::Kind>{AnalyticsError::Kind::upload, AnalyticsError::Kind::upload}));
    EXPECT_EQ(client->queuedCount(), 0u);
}

TEST_F(AnalyticsAndUpdatesService, TheCollectorsSettingsCanSwitchTheClientOff) {
    // Set before start(), so that the first settings the client reads already switch it off.
    control("analytics/settings", QJsonObject{{"enabled", false}});
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(waitUntil([&] { return !client->isEnabled(); }));
    for (const char* name : {"A", "B", "C"}) client->track(name, {{"username", "unknown"}});
    // The explicit flush rules out that the messages are merely waiting in the queue for a later
    // send.
    client->flush();
    // That nothing arrives cannot be waited for as a condition, so the test gives a batch a fixed
    // time in which it would have shown up.
    nuvlo::testing::spin(300ms);
    EXPECT_TRUE(batches().isEmpty());
}

TEST_F(AnalyticsAndUpdatesService, TheFeedOfTheServiceYieldsTheNewerVersion) {
    // Every callback writes to the same list, so the comparison at the end also fails on an extra
    // or a wrong outcome.
    struct Driver final : nuvlo::platform::UpdaterUserDriver {
        std::vector<std::string> found;
        void showUpdateFound(const nuvlo::platform::AppcastItem& item, bool) override { found.push_back(item.shortVersion); }
        void showUpdateNotFound() override { found.push_back("none"); }
        void showUpdaterError(const UpdateError& error) override { found.push_back(error.what()); }
    } driver;
    nuvlo::platform::NetworkUpdateFeedSource source;
    nuvlo::platform::UpdaterConfiguration configuration;
    configuration.feedURL = QUrl(QString::fromStdString(nuvlo::testing::serviceURL("resource") +
                                                        "/packages/nuvlo_capture/linux/appcast.xml"));
    // Chosen to tell number order from text order: as text "1.10.0" sorts before "1.9.0", because
    // 1 comes before 9, while by components 10 is greater than 9 and the feed's version is newer.
    configuration.currentVersion = "1.9.0";
    // Leaves the explicit check below as the only one, so the driver hears of one result.
    configuration.automaticallyChecksForUpdates = false;
    nuvlo::platform::Updater updater(configuration, nuvlo::platform::systemClock(), source, driver);
    const auto update = nuvlo::testing::runTask(updater.check(true));
    ASSERT_TRUE(update.has_value());
    EXPECT_EQ(update->version, "1.10.0");
    EXPECT_EQ(update->link, nuvlo::testing::serviceURL("web") + "/download");
    // The driver records the short version, 1.10, while the update itself carries the full 1.10.0.
    EXPECT_EQ(driver.found, std::vector<std::string>{"1.10"});
}

TEST_F(AnalyticsAndUpdatesService, AFeedWithADocumentTypeIsRefused) {
    const std::string path = "/packages/nuvlo_capture/linux/hostile.xml";
    // The entity is declared but never used in the feed: the document type alone must be enough
    // for the refusal.
    control("appcast/feed",
            QJsonObject{{"path", QString::fromStdString(path)},
                        {"xml", "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY x \"y\">]><rss><channel/></rss>"}});
    nuvlo::platform::NetworkUpdateFeedSource source;
    // The fetch stands outside the try block because it must succeed; the refusal is expected from
    // the parser.
    const auto body = nuvlo::testing::runTask(source.fetch(QUrl(QString::fromStdString(nuvlo::testing::serviceURL("resource") + path))));
    try {
        nuvlo::platform::AppcastFeed::parse(body.toStdString());
        ADD_FAILURE() << "read";
    } catch (const UpdateError& error) {
        EXPECT_EQ(error.kind(), UpdateError::Kind::feedRefused);
    }
}

TEST_F(AnalyticsAndUpdatesService, AFeedLargerThanTheLimitIsCutOff) {
    struct Case {
        const char* name;
        bool announced;
    };
    for (const auto& [name, announced] : std::vector<Case>{{"announced length", true}, {"chunked stream", false}}) {
        SCOPED_TRACE(name);
        // The init-capture copies the value under its own name, as C++17 does not let a lambda
        // capture a structured binding directly.
        nuvlo::testing::HostileTLSServer server([announced = announced](QSslSocket& socket, const QByteArray&) {
            const QByteArray chunk(64 * 1024, ' ');
            if (announced) {
                // Announces 100 MiB but sends only 64 KiB, so the reader has to give up on the
                // announced length and not on the bytes received.
                socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: 104857600\r\n\r\n");
                socket.write(chunk);
            } else {
                socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nTransfer-Encoding: chunked\r\n\r\n");
                // Twice the limit, then it would go on.
                for (int i = 0; i < 32; ++i) {
                    // A chunk's size goes before it in hexadecimal, here 10000 for 65536 bytes. 32
                    // of them make 2 MiB, and the closing chunk of size 0 is never sent, so the
                    // body has no end of its own.
                    socket.write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
                }
            }
        });
        nuvlo::platform::NetworkUpdateFeedSource source(nuvlo::platform::verifiedTLSConfiguration(),
                                                        nuvlo::platform::AppcastFeed::kMaxFeedBytes,
                                                        nuvlo::platform::systemClock());
        try {
            nuvlo::testing::runTask(source.fetch(QUrl(QString::fromStdString(server.url("/appcast.xml")))));
            ADD_FAILURE() << "fetched";
        } catch (const UpdateError& error) {
            EXPECT_EQ(error.kind(), UpdateError::Kind::feedTooLarge) << error.what();
        }
    }
}

TEST_F(AnalyticsAndUpdatesService, AFeedTricklingInEndsAtTheDeadlineAndTheCheckSaysSo) {
    // A byte now and then: never idle long enough for the transfer time-out.
    nuvlo::testing::HostileTLSServer server([](QSslSocket& socket, const QByteArray&) {
        // One byte of the promised 100000 goes out at once. At one more every 20 ms the rest would
        // take over half an hour.
        socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: 100000\r\n\r\n<");
        // The timer is a child of the socket and stops with it, so the callback cannot run on a
        // socket that is gone.
        auto* trickle = new QTimer(&socket);
        QObject::connect(trickle, &QTimer::timeout, &socket, [&socket] { socket.write(" "); });
        trickle->start(20);
    });
    struct Driver final : nuvlo::platform::UpdaterUserDriver {
        std::vector<std::string> errors;
        void showUpdateFound(const nuvlo::platform::AppcastItem&, bool) override { errors.push_back("found"); }
        void showUpdateNotFound() override { errors.push_back("none"); }
        void showUpdaterError(const UpdateError& error) override { errors.push_back(error.what()); }
    } driver;
    // The source, the updater and runTask() share this clock, so the deadline of a minute passes
    // without the test waiting for a real one.
    nuvlo::runtime::ManualClock clock;
    nuvlo::platform::NetworkUpdateFeedSource source(nuvlo::platform::verifiedTLSConfiguration(),
                                                    nuvlo::platform::AppcastFeed::kMaxFeedBytes, clock);
    nuvlo::platform::UpdaterConfiguration configuration;
    configuration.feedURL = QUrl(QString::fromStdString(server.url("/appcast.xml")));
    configuration.currentVersion = "1.0.0";
    configuration.automaticallyChecksForUpdates = false;
    nuvlo::platform::Updater updater(configuration, clock, source, driver);

    const auto started = clock.now();
    try {
        // The clock moves on in steps of one second while the task is pending, which is why the
        // bounds below leave some room above the deadline.
        nuvlo::testing::runTask(updater.check(true), &clock, 1s);
        ADD_FAILURE() << "the trickled feed was read";
    } catch (const UpdateError& error) {
        EXPECT_EQ(error.kind(), UpdateError::Kind::network) << error.what();
    }
    // Both bounds matter: an earlier end would mean that something other than the deadline stopped
    // the transfer, a later one that the deadline was not kept.
    EXPECT_GE(clock.now() - started, nuvlo::platform::NetworkUpdateFeedSource::kDefaultDeadline);
    EXPECT_LT(clock.now() - started, nuvlo::platform::NetworkUpdateFeedSource::kDefaultDeadline + 5s);
    // The failure is thrown to the caller and also shown to the driver, exactly once.
    ASSERT_EQ(driver.errors.size(), 1u);
    EXPECT_NE(driver.errors.front().find("took longer than 60 seconds"), std::string::npos) << driver.errors.front();
    // A failed check must not leave the updater busy, or no later check could start.
    EXPECT_TRUE(updater.canCheckForUpdates());
}

}  // namespace
