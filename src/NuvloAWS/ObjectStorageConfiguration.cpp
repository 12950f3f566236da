#include "NuvloAWS/ObjectStorageConfiguration.h"

#include "NuvloCore/NuvloEnv.h"

// The one file of the module that reads deployment data.
#include "NuvloDeployment.h"

namespace nuvlo::aws {

ObjectStorageConfiguration ObjectStorageConfiguration::fromDeployment() {
    return {deployment::awsRegion, deployment::cognitoIdentityPoolID, deployment::cognitoEndpoint,
            deployment::s3Endpoint};
}

ObjectStorageLocation ObjectStorageLocation::fromEnvironment() {
    return {[] { return core::NuvloEnv::ossBucket(); }, [] { return core::NuvloEnv::ossAssetsDomain(); }};
}

}  // namespace nuvlo::aws
