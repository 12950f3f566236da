#include "NuvloAWS/AWSLogging.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace nuvlo::aws {

spdlog::logger& awsLogger() {
    // Until the shared runtime logger exists, the component's named logger is made here.
    static const std::shared_ptr<spdlog::logger> logger = [] {
        if (auto existing = spdlog::get("NuvloAWSProvider")) return existing;
        return spdlog::stderr_color_mt("NuvloAWSProvider");
    }();
    return *logger;
}

}  // namespace nuvlo::aws
