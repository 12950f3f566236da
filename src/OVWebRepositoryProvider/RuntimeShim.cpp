#include "OVWebRepositoryProvider/RuntimeShim.h"

#include "NuvloDeployment.h"

namespace nuvlo {

namespace {
std::string fromEnvironment(const char* variable, const char* fallback) {
    const char* set = std::getenv(variable);
    return set ? set : fallback;
}
}  // namespace

std::string NuvloEnv::domain() { return fromEnvironment("NUVLO_DOMAIN", deployment::testWebHost); }
std::string NuvloEnv::apiDomain() { return fromEnvironment("NUVLO_API_DOMAIN", deployment::testApiHost); }

}  // namespace nuvlo
