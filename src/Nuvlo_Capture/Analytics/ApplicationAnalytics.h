#pragma once

// Making the application's analytics once, for the composition root.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Nuvlo_Capture/Analytics/AnalyticsDeployment.h"

namespace nuvlo::runtime {
class Clock;
}
namespace nuvlo::platform {
class AnalyticsTransport;
class UserDefaults;
}  // namespace nuvlo::platform

namespace nuvlo::capture {

class Analytics;
class AnalyticsSetting;

// This installation's analytics identity: a random anonymous ID sent with every event, and a
// random key that turns service user IDs into opaque ones. Neither is ever derived from the user.
struct AnalyticsIdentity {
    std::string anonymousID;
    std::string installationKey;
};

// Where the client keeps its own state (identity, last version): a folder of its own beside
// the user's settings.
std::filesystem::path analyticsStoreDirectory();

// Reads the identity from the client's own store, making and storing it the first time.
AnalyticsIdentity loadAnalyticsIdentity(platform::UserDefaults& store);

struct ApplicationAnalyticsOptions {
    AnalyticsChoice choice;                     // chooseAnalytics(buildAnalyticsDeployment())
    runtime::Clock* clock = nullptr;            // required
    platform::UserDefaults* store = nullptr;    // the client's own store; required
    AnalyticsSetting* setting = nullptr;        // the user's switch; none: always on when configured
    std::string version;                        // the running version, for install and update events
    // The network by default.
    std::function<std::unique_ptr<platform::AnalyticsTransport>()> makeTransport;
};

// The analytics of the run. With a configuration: the client starts (reads its remote settings),
// follows the user's switch and reports the install or update and the opening of the program.
// Without one there is no client and nothing is queued.
std::shared_ptr<Analytics> makeApplicationAnalytics(ApplicationAnalyticsOptions options);

}  // namespace nuvlo::capture
