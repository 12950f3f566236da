#pragma once

#include <functional>
#include <string>

namespace nuvlo::aws {

// The build's deployment data for object storage (cmake/NuvloDeployment.cmake).
struct ObjectStorageConfiguration {
    std::string region;
    std::string identityPoolID;   // "<region>:<pool UUID>"
    std::string cognitoEndpoint;  // "https://host[:port]"
    std::string s3Endpoint;       // "https://host[:port]"

    static ObjectStorageConfiguration fromDeployment();
};

// Where uploads go in the running environment: the bucket (read once, when a provider is made)
// and the host that serves stored objects publicly (read at every upload, host without scheme
// or trailing slash). The environment configuration provides both.
struct ObjectStorageLocation {
    std::function<std::string()> bucket;
    std::function<std::string()> assetsDomain;

    // The bucket and assets host of the environment configuration (NuvloEnv).
    static ObjectStorageLocation fromEnvironment();
};

}  // namespace nuvlo::aws
