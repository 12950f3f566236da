#include "NuvloAWS/ObjectStorageConfiguration.h"

#include <cstdlib>

// The one file of the module that reads deployment data.
#include "NuvloDeployment.h"

namespace nuvlo::aws {

ObjectStorageConfiguration ObjectStorageConfiguration::fromDeployment() {
    return {deployment::awsRegion, deployment::cognitoIdentityPoolID, deployment::cognitoEndpoint,
            deployment::s3Endpoint};
}

ObjectStorageLocation ObjectStorageLocation::fromProcessEnvironment() {
    auto variable = [](const char* name) {
        return [name] {
            const char* value = std::getenv(name);
            return std::string(value ? value : "");
        };
    };
    return {variable("OSS_BUCKET"), variable("OSS_ASSETS_DOMAIN")};
}

}  // namespace nuvlo::aws
