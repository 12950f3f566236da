#pragma once

#include <string_view>

#include "NuvloRuntime/Published.h"

namespace nuvlo::platform {
class UserDefaults;
}

namespace nuvlo::capture {

// The user's analytics switch of the general settings page, stored in the user defaults under
// kKey. Until the user has chosen, it follows the deployment's default.
class AnalyticsSetting {
public:
    static constexpr std::string_view kKey = "analyticsEnabled";

    AnalyticsSetting(platform::UserDefaults& settings, bool defaultValue);

    // The current choice; the settings page binds its switch to it.
    runtime::Published<bool> enabled;

    // Stores the choice and publishes it.
    void set(bool on);

private:
    platform::UserDefaults& settings_;
};

}  // namespace nuvlo::capture
