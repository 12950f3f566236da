#pragma once

#include <spdlog/logger.h>

namespace nuvlo::aws {

// The upload provider's log ("NuvloAWSProvider"), on standard error. Lines never carry keys,
// session tokens, signatures or Authorization headers.
spdlog::logger& awsLogger();

}  // namespace nuvlo::aws
