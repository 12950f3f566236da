/*
 * Checks which destinations a web page fetch may reach and the limits it starts with. A table
 * pairs literal addresses with the verdict expected for each; separate tests cover the deployments
 * that may fetch from private addresses and the default fetch options.
 */
#include <gtest/gtest.h>

#include <QHostAddress>

#include "Platform/Network/AddressPolicy.h"
#include "Platform/Network/WebPageFetcher.h"

namespace nuvlo::platform {
namespace {

// Link previews fetch whatever address a post names: none on this machine or a private network.
TEST(WebPageAddressTest, onlyAddressesOfTheOpenInternetArePublic) {
    struct Case {
        const char* address;
        bool isPublic;
    };
    const Case cases[] = {
        {"93.184.216.34", true},
        {"8.8.8.8", true},
        {"2606:4700:4700::1111", true},
        {"127.0.0.1", false},
        {"127.12.0.9", false},
        {"::1", false},
        {"0.0.0.0", false},
        {"::", false},
        {"10.1.2.3", false},
        {"172.16.0.1", false},
        {"172.31.255.255", false},
        {"172.32.0.1", true},  // just outside 172.16/12
        {"192.168.1.1", false},
        {"169.254.169.254", false},  // cloud metadata lives here
        {"100.64.0.1", false},
        {"fe80::1", false},
        {"fd12:3456::1", false},
        {"224.0.0.1", false},
        {"255.255.255.255", false},
        {"::ffff:127.0.0.1", false},  // IPv4 written as IPv6 is judged as IPv4
        {"::ffff:10.0.0.1", false},
        {"::ffff:93.184.216.34", true},
        {"64:ff9b::7f00:1", false},  // NAT64 to 127.0.0.1
        {"64:ff9b::a00:1", false},   // NAT64 to 10.0.0.1
        {"64:ff9b::a9fe:a9fe", false},
        {"64:ff9b::5db8:d822", true},  // NAT64 to 93.184.216.34
        {"::127.0.0.1", false},        // the deprecated IPv4-compatible form
        {"::10.0.0.1", false},
        {"::93.184.216.34", false},
    };
    for (const auto& [address, isPublic] : cases) {
        EXPECT_EQ(isPublicAddress(QHostAddress(QString::fromLatin1(address))), isPublic) << address;
    }
    // A default-constructed address is null, as is one built from text that does not parse; null
    // must count as not public.
    EXPECT_FALSE(isPublicAddress(QHostAddress()));
}

TEST(WebPageAddressTest, onlyTheLocalAndTestDeploymentsFetchFromPrivateAddresses) {
    EXPECT_TRUE(allowsPrivatePreviewAddresses("local"));
    EXPECT_TRUE(allowsPrivatePreviewAddresses("test"));
    EXPECT_FALSE(allowsPrivatePreviewAddresses("live"));
    // An empty deployment name gets the strict answer, like the live one.
    EXPECT_FALSE(allowsPrivatePreviewAddresses(""));
}

TEST(WebPageAddressTest, theDefaultsBoundAFetch) {
    const WebPageFetcher::Options options;
    EXPECT_EQ(options.maxRedirects, 3);
    EXPECT_EQ(options.maxBytes, 1024 * 1024);
    EXPECT_EQ(options.timeLimit, std::chrono::seconds(10));
    // Reaching private addresses has to be switched on explicitly.
    EXPECT_FALSE(options.allowPrivateAddresses);
}

}  // namespace
}  // namespace nuvlo::platform
