/*
 * Keeps the user's analytics switch in step between the user defaults and its observers.
 */
#include "Nuvlo_Capture/Analytics/AnalyticsSetting.h"

#include "Platform/Runtime/UserDefaults.h"

namespace nuvlo::capture {

AnalyticsSetting::AnalyticsSetting(platform::UserDefaults& settings, bool defaultValue)
    : enabled(settings.boolean(kKey).value_or(defaultValue)), settings_(settings) {}

void AnalyticsSetting::set(bool on) {
    // Stored even when the value is unchanged, so confirming the default turns it into a choice
    // that a later default cannot override.
    settings_.setBoolean(kKey, on);
    if (enabled.get() != on) enabled.set(on);
}

}  // namespace nuvlo::capture
