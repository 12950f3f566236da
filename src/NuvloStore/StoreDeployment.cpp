#include "NuvloStore/StoreDeployment.h"

#include "NuvloDeployment.h"

namespace nuvlo::store {

std::string_view passwordLoginClientCredential() { return deployment::passwordLoginClientCredential; }
std::string_view applicationID() { return deployment::applicationID; }

}  // namespace nuvlo::store