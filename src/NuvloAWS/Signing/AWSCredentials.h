#pragma once

#include <optional>
#include <string>

#include "NuvloRuntime/Date.h"

namespace nuvlo::aws {

// Temporary (or static) keys that sign requests. The secret and the session token are
// credentials: they go into signatures and the X-Amz-Security-Token header, never into a log.
struct AWSCredentials {
    std::string accessKeyID;
    std::string secretAccessKey;
    std::string sessionToken;  // empty for long-term keys
    std::optional<runtime::Date> expiration;

    bool expiresBefore(runtime::Date moment) const { return expiration && *expiration <= moment; }
};

}  // namespace nuvlo::aws
