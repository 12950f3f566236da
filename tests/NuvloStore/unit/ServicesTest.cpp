/*
 * Checks how the set of services is put together and how it is reached. makeServices keeps the
 * services a caller has filled in and creates the others checked here, apart from the pasteboard.
 * A SharedServicesInstallation then makes the shared() accessors return those same objects until
 * it is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "NuvloAWS/NuvloAWSProvider.h"
#include "NuvloStore/Services.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "OVWebRepositoryProvider/KeychainHelper.h"
#include "OVWebRepositoryProvider/TLSConfiguration.h"
#include "OVWebRepositoryProvider/URLSession.h"
#include "OrvaneEssentials/HapticsCenter.h"
#include "OrvaneEssentials/PasteboardHelper.h"

namespace {

using namespace nuvlo::store;

class RecordingPasteboard final : public orvane::essentials::PasteboardHelper {
public:
    // Builds an owning string, because the characters behind a string_view may be gone after the
    // call.
    void copy(std::string_view text) override { copied.emplace_back(text); }
    std::vector<std::string> copied;
};

TEST(Services, TheRootKeepsWhatItIsGivenAndMakesTheRest) {
    Services given;
    given.urlSession = std::make_shared<orvane::web::URLSession>(orvane::web::defaultTLSConfiguration());
    given.keychain = std::make_shared<orvane::web::KeychainHelper>();
    const Services services = makeServices(given);
    // Comparing shared pointers compares addresses, so this proves the same object was kept, not
    // an equal one.
    EXPECT_EQ(services.urlSession, given.urlSession);
    EXPECT_EQ(services.keychain, given.keychain);
    ASSERT_TRUE(services.authMiddleware);
    EXPECT_FALSE(services.authMiddleware->token()) << "a new middleware starts signed out";
    EXPECT_TRUE(services.objectStorage);
    EXPECT_TRUE(services.haptics);
    EXPECT_FALSE(services.pasteboard) << "the clipboard comes from the GUI layer";

    const Services other = makeServices();
    EXPECT_NE(other.authMiddleware, services.authMiddleware) << "each root has its own services";
}

// Code that reaches for a shared() accessor meets the very objects the root passes around, and
// only while the root's installation lives.
TEST(Services, SharedAccessorsForwardToTheInstalledServices) {
    Services given;
    // Kept under its own type so that the test can read `copied` after calling through the base
    // class.
    auto pasteboard = std::make_shared<RecordingPasteboard>();
    given.pasteboard = pasteboard;
    const Services services = makeServices(given);
    {
        // The inner block sets the installation's lifetime: its destructor has to run before the
        // checks for exceptions below.
        const SharedServicesInstallation installation(services);
        EXPECT_EQ(&orvane::web::KeychainHelper::shared(), services.keychain.get());
        EXPECT_EQ(&NuvloAuthMiddleware::shared(), services.authMiddleware.get());
        EXPECT_EQ(&nuvlo::aws::NuvloAWSProvider::shared(), services.objectStorage.get());
        EXPECT_EQ(&orvane::essentials::HapticsCenter::shared(), services.haptics.get());
        orvane::essentials::PasteboardHelper::shared().copy("hello");
        EXPECT_EQ(pasteboard->copied, std::vector<std::string>{"hello"});

        services.authMiddleware->setToken("t-1");
        EXPECT_EQ(NuvloAuthMiddleware::shared().token(), "t-1");
    }
    // The services object is still alive at this point, so the exceptions come from the end of the
    // installation alone. An accessor does not fall back to making an object of its own.
    EXPECT_THROW(orvane::web::KeychainHelper::shared(), std::logic_error);
    EXPECT_THROW(NuvloAuthMiddleware::shared(), std::logic_error);
    EXPECT_THROW(nuvlo::aws::NuvloAWSProvider::shared(), std::logic_error);
    EXPECT_THROW(orvane::essentials::PasteboardHelper::shared(), std::logic_error);
    EXPECT_THROW(orvane::essentials::HapticsCenter::shared(), std::logic_error);
}

}  // namespace
