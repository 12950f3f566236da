#pragma once

// The URL session of the tests that talk to the local service through the request layer.

#include <memory>

#include "OVWebRepositoryProvider/TLSConfiguration.h"
#include "OVWebRepositoryProvider/URLSession.h"

namespace nuvlo::testing {

// The deployment's TLS settings, which trust the local service's CA; made on first use on the
// test's thread.
inline std::shared_ptr<orvane::web::URLSession> testSession() {
    thread_local std::shared_ptr<orvane::web::URLSession> session =
        std::make_shared<orvane::web::URLSession>(orvane::web::defaultTLSConfiguration());
    return session;
}

}  // namespace nuvlo::testing
