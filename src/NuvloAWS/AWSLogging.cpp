/*
 * Creates the provider's logger on first use and hands out that one instance.
 */
#include "NuvloAWS/AWSLogging.h"

#include "NuvloRuntime/Logging.h"

namespace nuvlo::aws {

spdlog::logger& awsLogger() {
    static const std::shared_ptr<spdlog::logger> logger = runtime::logger("NuvloAWSProvider");
    return *logger;
}

}  // namespace nuvlo::aws
