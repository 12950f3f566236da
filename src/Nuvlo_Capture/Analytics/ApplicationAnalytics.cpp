/*
 * Builds the run's Analytics from the stored identity, the deployment's choice and the user's
 * switch. The identity and the last version are read from the store, completed where missing and
 * written back before the choice is looked at. With a configuration, a client is then made, tied
 * to the switch, started and given its first lifecycle events, in that order.
 */
#include "Nuvlo_Capture/Analytics/ApplicationAnalytics.h"

#include <QRandomGenerator>

#include <boost/json/object.hpp>

#include <array>
#include <stdexcept>

#include "Nuvlo_Capture/Analytics/Analytics.h"
#include "Nuvlo_Capture/Analytics/AnalyticsSetting.h"
#include "NuvloCore/Identifier.h"
#include "NuvloRuntime/Logging.h"
#include "Platform/Analytics/AnalyticsClient.h"
#include "Platform/Analytics/AnalyticsTransport.h"
#include "Platform/Runtime/UserDefaults.h"

namespace nuvlo::capture {

namespace {

constexpr std::string_view kAnonymousIDKey = "anonymousID";
constexpr std::string_view kInstallationKeyKey = "installationKey";
constexpr std::string_view kLastVersionKey = "lastVersion";

// Eight 32-bit words from the system's generator give 64 hex digits.
std::string randomKey() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::string hex;
    for (quint32 word : words) {
        char part[9];
        // Padding keeps the length fixed: 0x1f becomes "0000001f". The buffer holds eight digits
        // and the terminating zero.
        std::snprintf(part, sizeof part, "%08x", word);
        hex += part;
    }
    return hex;
}

// The identity held in the store; what is missing is made and added to `toStore`.
AnalyticsIdentity identityIn(const platform::UserDefaults& store, boost::json::object& toStore) {
    AnalyticsIdentity identity;
    identity.anonymousID = store.string(kAnonymousIDKey).value_or("");
    identity.installationKey = store.string(kInstallationKeyKey).value_or("");
    // A missing ID and a stored empty one are treated alike.
    if (identity.anonymousID.empty()) {
        identity.anonymousID = core::makeUUIDString();
        toStore[kAnonymousIDKey] = identity.anonymousID;
    }
    // A key that is missing or shorter than 32 characters is replaced, which also changes the
    // opaque IDs of users from then on.
    if (identity.installationKey.size() < 32) {
        identity.installationKey = randomKey();
        toStore[kInstallationKeyKey] = identity.installationKey;
    }
    return identity;
}

}  // namespace

std::filesystem::path analyticsStoreDirectory() { return platform::UserDefaults::standardDirectory() / "analytics"; }

AnalyticsIdentity loadAnalyticsIdentity(platform::UserDefaults& store) {
    boost::json::object made;
    const AnalyticsIdentity identity = identityIn(store, made);
    // When nothing had to be made, the object is empty.
    store.set(made);
    return identity;
}

std::shared_ptr<Analytics> makeApplicationAnalytics(ApplicationAnalyticsOptions options) {
    if (options.clock == nullptr || options.store == nullptr) {
        throw std::logic_error("makeApplicationAnalytics needs a clock and a store");
    }
    // The identity made on a first start and the version go to the disk in one write (a start
    // of the same version writes nothing): each write waits for the disk.
    boost::json::object toStore;
    const auto identity = identityIn(*options.store, toStore);
    // Must be read before the write below replaces it, or an install or update could not be told
    // from an ordinary start.
    const auto previousVersion = options.store->string(kLastVersionKey);
    toStore[kLastVersionKey] = options.version;
    options.store->set(toStore);
    // Comes after the write, so runs without analytics record their version too; a later run with
    // a configuration then does not count as an install.
    if (!options.choice.configuration) {
        runtime::logger("Analytics")->info("Analytics is off: {}", options.choice.whyOff);
        // The key is passed on even without a client, because Analytics still derives opaque IDs
        // with it.
        return std::make_shared<Analytics>(nullptr, identity.installationKey);
    }
    auto transport = options.makeTransport ? options.makeTransport() : std::make_unique<platform::NetworkAnalyticsTransport>();
    auto client = std::make_unique<platform::AnalyticsClient>(std::move(*options.choice.configuration), *options.clock,
                                                              std::move(transport), identity.anonymousID);
    auto analytics = std::make_shared<Analytics>(std::move(client), identity.installationKey);
    // The switch is applied before the client starts and before the first events, so a user's
    // "off" is already in force for them.
    if (options.setting != nullptr) analytics->followSetting(*options.setting);
    auto& started = *analytics->client();
    started.start();
    boost::json::object version{{"version", options.version}};
    // With no stored version, version 1.2 reports installed and then opened. After 1.1 it reports
    // updated with previousVersion 1.1, then opened; after 1.2 it reports opened only.
    if (!previousVersion) {
        started.trackLifecycle(platform::ApplicationLifecycleEvent::installed, version);
    } else if (*previousVersion != options.version) {
        version["previousVersion"] = *previousVersion;
        started.trackLifecycle(platform::ApplicationLifecycleEvent::updated, version);
        // The object is reused for the opened event, which carries just the running version.
        version.erase("previousVersion");
    }
    started.trackLifecycle(platform::ApplicationLifecycleEvent::opened, version);
    return analytics;
}

}  // namespace nuvlo::capture
