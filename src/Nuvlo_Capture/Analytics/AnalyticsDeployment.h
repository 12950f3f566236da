#pragma once

// Which analytics this build sends, from its deployment data (cmake/NuvloDeployment.cmake).

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Analytics/AnalyticsConfiguration.h"

namespace nuvlo::capture {

struct AnalyticsDeploymentData {
    std::string_view deploymentKind;  // "local", "test" or "live"
    std::string_view applicationID;
    std::string_view testBuildID;
    std::string_view releaseWriteKey;
    std::string_view testWriteKey;
    std::string_view settingsHost;
    std::string_view uploadHost;
};

struct AnalyticsChoice {
    std::optional<platform::AnalyticsConfiguration> configuration;  // nothing: analytics is off
    std::string whyOff;
};

// The test build (its application ID is the test build's) uses the test key, every other build
// the release key. A local deployment never sends analytics, and neither does a build whose key
// or hosts are missing or malformed.
AnalyticsChoice chooseAnalytics(const AnalyticsDeploymentData& data);

// This build's deployment data.
AnalyticsDeploymentData buildAnalyticsDeployment();
// Whether analytics is on until the user turns it off.
bool analyticsOnByDefault();

}  // namespace nuvlo::capture
