#include <gtest/gtest.h>

#include <QSslCertificate>
#include <QSslConfiguration>

#include <future>
#include <vector>

#include "NuvloDeployment.h"
#include "Platform/Network/TrustedAuthorities.h"

namespace {

using nuvlo::platform::honoursExtraCAFile;

TEST(TrustedAuthorities, OnlyLocalAndTestBuildsHonourAnExtraAuthorityFromTheEnvironment) {
    EXPECT_TRUE(honoursExtraCAFile("local"));
    EXPECT_TRUE(honoursExtraCAFile("test"));
    for (const char* kind : {"live", "", "Local", "local "}) EXPECT_FALSE(honoursExtraCAFile(kind)) << kind;
    // The default build is the local deployment, which the tests themselves rely on.
    EXPECT_STREQ(nuvlo::deployment::deploymentKind, "local");
}

// The system's store is read ahead on a thread of its own while connections are already being
// configured on others: each configuration trusts the whole store plus its own extra authorities,
// never a store half read or read twice over.
TEST(TrustedAuthorities, ConfigurationsMadeWhileTheStoreIsReadAheadTrustTheWholeStorePlusTheirOwn) {
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    ASSERT_FALSE(system.isEmpty()) << "the machine has no system authorities (ca-certificates)";
    const QList<QSslCertificate> extra{system.front()};

    nuvlo::platform::startReadingSystemAuthorities();
    std::vector<std::future<QSslConfiguration>> made;
    for (int thread = 0; thread < 4; ++thread) {
        made.push_back(std::async(std::launch::async, [&, thread] {
            return thread % 2 ? nuvlo::platform::verifiedTLSConfiguration(extra) : nuvlo::platform::verifiedTLSConfiguration({});
        }));
    }
    for (std::size_t index = 0; index < made.size(); ++index) {
        const QSslConfiguration configuration = made[index].get();
        EXPECT_EQ(configuration.caCertificates(), index % 2 ? system + extra : system) << "thread " << index;
        EXPECT_EQ(configuration.peerVerifyMode(), QSslSocket::VerifyPeer);
    }
    nuvlo::platform::startReadingSystemAuthorities();  // again: nothing changes
    EXPECT_EQ(nuvlo::platform::verifiedTLSConfiguration({}).caCertificates(), system);
}

}  // namespace
