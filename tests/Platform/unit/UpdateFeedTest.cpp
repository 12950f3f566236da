/*
 * Covers the path from a feed address to the decision whether an update exists: version numbers
 * are parsed and ordered, a feed is parsed into entries, and the newest entry is compared with the
 * running version. Unusable input is treated in three ways. A bad version yields an empty
 * optional, a bad entry is skipped and counted, and a bad feed or address throws an UpdateError
 * whose kind tells the cause. The feeds are built from small string helpers, so each case shows
 * only what differs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QUrl>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Updates/AppcastFeed.h"
#include "Platform/Updates/UpdateError.h"
#include "Platform/Updates/UpdateFeedSource.h"
#include "Platform/Updates/VersionNumber.h"
#include "support/RunTask.h"

namespace {

using nuvlo::platform::AppcastFeed;
using nuvlo::platform::UpdateError;
using nuvlo::platform::VersionNumber;
using Kind = UpdateError::Kind;

// An empty argument leaves its element out altogether, which is how the cases get entries lacking
// a version or a short version. The texts go into the XML unescaped, so they must not contain
// markup characters.
std::string item(const std::string& version, const std::string& shortVersion = {}) {
    std::string text = "<item><title>Release</title><link>https://example.com/download</link>";
    if (!version.empty()) text += "<appcast:version>" + version + "</appcast:version>";
    if (!shortVersion.empty()) text += "<appcast:shortVersionString>" + shortVersion + "</appcast:shortVersionString>";
    return text + "</item>";
}

// The XML declaration and its line break are exactly 39 characters long, and the external DTD case
// below cuts them off by that count. A change to the declaration has to be matched there.
std::string feed(const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" xmlns:appcast=\"urn:nuvlo:appcast\"><channel>" +
           items + "</channel></rss>";
}

// Dereferences the result unchecked, so it may be given only text that parses; anything else is
// undefined behaviour rather than a test failure.
VersionNumber version(const char* text) { return *VersionNumber::parse(text); }

TEST(VersionNumber, ComparesPartsAsNumbers) {
    struct Case {
        const char* lower;
        const char* higher;
    };
    // Several pairs would come out the other way round as text: "1.10" sorts before "1.9", but as
    // numbers 10 is greater than 9. "1.2" is below "1.2.1" because a missing part counts as zero.
    for (const auto& [lower, higher] : std::vector<Case>{
             {"1.9", "1.10"}, {"1.2.9", "1.2.10"}, {"0.9.9", "1.0"}, {"1.2", "1.2.1"}, {"9", "10"}, {"2.0.0.1", "2.0.0.2"}}) {
        SCOPED_TRACE(std::string(lower) + " < " + higher);
        EXPECT_LT(version(lower), version(higher));
        EXPECT_GT(version(higher), version(lower));
    }
    // The same rule makes "1.2" equal to "1.2.0". Leading zeros and surrounding spaces do not
    // count either, so " 1.02 " is 1.2.
    EXPECT_EQ(version("1.2"), version("1.2.0"));
    EXPECT_EQ(version(" 1.02 "), version("1.2"));
}

TEST(VersionNumber, RefusesWhatIsNotDigitsAndDots) {
    // Some of these do consist of digits and dots, yet are refused for their size: one has nine
    // parts, and 9999999999 is more than 32 bits can hold. The last one uses full-width digits,
    // which are not ASCII.
    for (const char* text : {"", " ", "1.", ".1", "1..2", "1.2-beta", "v1.2", "1,2", "-1", "1.2.3.4.5.6.7.8.9",
                             "1.9999999999", "１.２"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(VersionNumber::parse(text).has_value());
    }
}

TEST(AppcastFeed, PicksTheNewestEntryAndComparesItWithTheRunningVersion) {
    struct Case {
        const char* name;
        std::string xml;
        const char* running;
        std::optional<std::string> update;  // the short version found, if any
    };
    // The two version fields stand in for each other. An entry with only the short version 3.1 is
    // compared by it, and an entry with only the version 2.0 reports "2.0" as its short version.
    // "1.9" against a running 1.9.0 is equal, hence no update.
    const std::vector<Case> cases{
        {"newer", feed(item("1.10.0", "1.10") + item("0.9.0", "0.9")), "1.9.0", "1.10"},
        {"older", feed(item("1.8.0") + item("0.9.0")), "1.9.0", std::nullopt},
        {"equal", feed(item("1.9")), "1.9.0", std::nullopt},
        {"newest anywhere in the feed", feed(item("0.1") + item("2.0") + item("1.5")), "1.9.0", "2.0"},
        {"short version stands in for a missing version", feed(item("", "3.1")), "3.0", "3.1"},
        {"entries without a usable version are left out", feed(item("banana") + item("1.0.1")), "1.0", "1.0.1"},
        {"no entries", feed(""), "1.0", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto parsed = AppcastFeed::parse(test.xml);
        const auto update = parsed.updateNewerThan(version(test.running));
        // Has to be an ASSERT: if an update were found where none is expected, going on would
        // dereference an empty optional.
        ASSERT_EQ(update.has_value(), test.update.has_value());
        if (update) {
            EXPECT_EQ(update->shortVersion, *test.update);
            EXPECT_EQ(update->link, "https://example.com/download");
        }
    }
    EXPECT_EQ(AppcastFeed::parse(feed(item("banana") + item("1.0.1"))).skippedItems, 1u);
}

TEST(AppcastFeed, RefusesFeedsItCannotSafelyRead) {
    // The entity would expand to just 8 x 10 = 80 characters, so the refusal has to come from the
    // DTD being there and not from the size of the result.
    const std::string billionLaughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n"
        "<rss xmlns:appcast=\"urn:nuvlo:appcast\"><channel><item><title>&b;</title>"
        "<appcast:version>9.0</appcast:version></item></channel></rss>";
    // Dropping the first 39 characters removes the declaration that feed() writes, since a second
    // one after the DOCTYPE would make the text malformed and hide the refusal being tested.
    const std::string externalDTD =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE rss SYSTEM \"https://example.com/rss.dtd\">\n" + feed(item("9.0")).substr(39);
    std::string huge = feed(item("9.0"));
    // The spaces go in right after "<channel>", 9 characters long, where they leave the XML
    // well-formed. They fill the limit alone, so the surrounding feed takes the total over it.
    huge.insert(huge.find("<channel>") + 9, std::string(AppcastFeed::kMaxFeedBytes, ' '));
    std::string deep = "<rss><channel>";
    // Together with rss and channel the innermost element lies at level kMaxDepth + 2. All tags
    // are closed, so only the depth can be at fault.
    for (int i = 0; i < AppcastFeed::kMaxDepth; ++i) deep += "<x>";
    for (int i = 0; i < AppcastFeed::kMaxDepth; ++i) deep += "</x>";
    deep += "</channel></rss>";

    struct Case {
        const char* name;
        std::string xml;
        Kind kind;
    };
    const std::vector<Case> cases{
        {"internal DTD with entities", billionLaughs, Kind::feedRefused},
        {"external DTD", externalDTD, Kind::feedRefused},
        {"larger than the limit", huge, Kind::feedTooLarge},
        {"not well-formed", "<rss><channel><item></channel></rss>", Kind::malformedFeed},
        {"not XML", "{\"version\": \"9.0\"}", Kind::malformedFeed},
        {"another root", "<feed><entry/></feed>", Kind::malformedFeed},
        {"empty", "", Kind::malformedFeed},
        {"nested too deep", deep, Kind::malformedFeed},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Caught by hand rather than with EXPECT_THROW because the kind of the error matters, not
        // just its type.
        try {
            AppcastFeed::parse(test.xml);
            ADD_FAILURE() << "read without complaint";
        } catch (const UpdateError& error) {
            EXPECT_EQ(error.kind(), test.kind) << error.what();
        }
    }
}

TEST(NetworkUpdateFeedSource, RefusesAnythingButHttpsWithoutConnecting) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    // Counts every connection that reaches the local port and drops it at once.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        ++connections;
        delete server.nextPendingConnection();
    });
    const auto port = QString::number(server.serverPort());
    nuvlo::platform::NetworkUpdateFeedSource source;
    // The http and ftp addresses point at the listening server, so an attempt to fetch them would
    // show up in the count. The other two name no host and are refused by the same kind of error.
    for (const QString& address : {"http://127.0.0.1:" + port + "/appcast.xml", "ftp://127.0.0.1:" + port + "/appcast.xml",
                                   QString("file:///etc/passwd"), QString("appcast.xml")}) {
        SCOPED_TRACE(address.toStdString());
        try {
            nuvlo::testing::runTask(source.fetch(QUrl(address)), std::chrono::seconds(5));
            ADD_FAILURE() << "fetched";
        } catch (const UpdateError& error) {
            EXPECT_EQ(error.kind(), Kind::insecureFeedURL);
        }
    }
    // A connection is reported through the event loop, so the count is read only after some time
    // has passed; read at once, a zero would prove little.
    nuvlo::testing::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(connections, 0);
}

}  // namespace
