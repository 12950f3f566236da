/*
 * Decides whether this build may send analytics and with which key and hosts, giving a reason when
 * it may not.
 */
#include "Nuvlo_Capture/Analytics/AnalyticsDeployment.h"

#include "NuvloDeployment.h"

namespace nuvlo::capture {

AnalyticsChoice chooseAnalytics(const AnalyticsDeploymentData& data) {
    if (data.deploymentKind == "local") return {std::nullopt, "this build runs against the local deployment"};
    // The application ID picks the key, not the deployment kind. A test build without a test key
    // ends up off; it does not fall back to the release key.
    const bool testBuild = data.applicationID == data.testBuildID;
    platform::AnalyticsConfiguration configuration;
    configuration.writeKey = std::string(testBuild ? data.testWriteKey : data.releaseWriteKey);
    configuration.settingsHost = std::string(data.settingsHost);
    configuration.uploadHost = std::string(data.uploadHost);
    if (configuration.writeKey.empty()) return {std::nullopt, "this build has no analytics write key"};
    if (auto problem = configuration.problem()) return {std::nullopt, *problem};
    return {std::move(configuration), {}};
}

AnalyticsDeploymentData buildAnalyticsDeployment() {
    // Filled by position, and the fields are all string views, so a swapped pair would still
    // compile: the release key comes before the test key.
    return {deployment::deploymentKind,      deployment::applicationID,         deployment::testBuildID,
            deployment::analyticsWriteKey,   deployment::analyticsTestWriteKey, deployment::analyticsSettingsHost,
            deployment::analyticsUploadHost};
}

bool analyticsOnByDefault() { return deployment::analyticsOnByDefault; }

}  // namespace nuvlo::capture
